#!/bin/sh
# Takes the pictures of the window for the user guide: the four tabs in
# English, German and Russian (to see that the translations fit), the Main
# tab warning of a failed backup and the tray menu. Runs
# the built quillvault.exe under Wine in a throwaway prefix on a virtual X
# display, works it with real input and saves PNG files, each cropped to the
# window (or to the menu with the notification area).
#
# Builds nothing: it needs build/windows/bin/quillvault.exe of the windows
# preset. Options (environment):
#   QV_PICTURES_OUT  where the pictures go (default: docs/ of the repository)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
exe="$root/build/windows/bin/quillvault.exe"
out=${QV_PICTURES_OUT:-"$root/docs"}

fail() {
  echo "pictures.sh: $*" >&2
  exit 1
}

[ -f "$exe" ] || fail "$exe is missing; build it first:" \
  "cmake --preset windows && cmake --build --preset windows --target quillvault"
for tool in xdotool import identify xwininfo Xvfb wineserver; do
  command -v "$tool" >/dev/null 2>&1 ||
    fail "$tool is missing; run scripts/install-deps.sh"
done
mkdir -p "$out"

# The pictures show the user folder a Windows user sees, C:\Users\Anna,
# rather than the one Wine names after the account that runs it
# (C:\users\root). Wine takes the user name from USER, and the user folder
# from the profile entry in the registry, whenever its server starts.
picture_user=Anna
picture_home="C:\\Users\\$picture_user"
export USER="$picture_user" LOGNAME="$picture_user"
echo "Preparing a throwaway Wine prefix and display..."
qv_root=$root
qv_session=qv-pictures
. "$root/tests/win/wine-session.sh"
profile_list='HKLM\Software\Microsoft\Windows NT\CurrentVersion\ProfileList'
user_key=$(qv_wine reg query "$profile_list" 2>/dev/null |
  tr -d '\r' | grep -i '\\S-1-5-21-' | head -1)
[ -n "$user_key" ] || fail "no user profile entry in the prefix's registry"
qv_wine reg add "$profile_list" /v ProfilesDirectory \
  /t REG_EXPAND_SZ /d 'C:\Users' /f >/dev/null 2>&1 &&
  qv_wine reg add "$user_key" /v ProfileImagePath \
    /d "$picture_home" /f >/dev/null 2>&1 ||
  fail "could not set the user folder to $picture_home"
# The next start takes the new folder.
stop_wine() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
}
stop_wine

# The program needs the mail profile in the user folder that Wine gives every
# program it starts; the Backup folder is one of the prefix's own folders so
# that the pictures show a Windows path.
profile=$(qv_wine cmd /c echo %USERPROFILE% 2>/dev/null | tr -d '\r\n')
[ "$profile" = "$picture_home" ] ||
  fail "the user folder is $profile instead of $picture_home"
profile_unix=$(qv_wine winepath -u "$profile" 2>/dev/null)
[ -d "$profile_unix" ] || fail "no user folder in the prefix ($profile)"
mkdir -p "$profile_unix/AppData/Roaming/Thunderbird/Profiles/x1y2z3.default"
mkdir -p "$WINEPREFIX/drive_c/Backups/Thunderbird"
app="$QV_WINE_ROOT/Quillvault"
mkdir -p "$app/Lang"
cp "$exe" "$app/"
cp "$root"/lang/*.lng "$app/Lang/"

# Settings file in the program's own format: UTF-8 mark, CR LF lines.
# $1 Language value, $2 OpenToTray.
write_settings() {
  printf '\357\273\277\r\n' >"$app/quillvault.prefs"
  printf '%s\r\n' 'BkUpDir = C:\Backups\Thunderbird\' 'CloseToTray = 1' \
    'Compression = 5' "OpenToTray = $2" 'ReopenTB = 1' 'StayOnTop = 0' \
    "Language = $1" >>"$app/quillvault.prefs"
}

# Wine's virtual desktop named "shell" has a taskbar with a notification
# area, and Wine draws the window frames itself there.
desktop_w=1024
desktop_h=768
start_program() {
  (cd "$app" && exec $QV_NO_ASLR "$QV_WINE" explorer "/desktop=shell,${desktop_w}x$desktop_h" \
    quillvault.exe) </dev/null >>"$QV_WINE_ROOT/program.log" 2>&1 &
}

# Ends every Wine process of the prefix; the next start brings up a new
# desktop.
stop_program() {
  stop_wine
}

# Waits for the visible main window and prints its X window id.
wait_for_window() {
  i=0
  while :; do
    id=$(xdotool search --onlyvisible --name '^Quillvault$' 2>/dev/null | head -1)
    [ -z "$id" ] || break
    i=$((i + 1))
    [ $i -le 600 ] || { cat "$QV_WINE_ROOT/program.log" >&2; fail "the window did not show"; }
    sleep 0.1
  done
  # Let it finish painting.
  sleep 1.5
  echo "$id"
}

# The absolute geometry of an X window as WxH+X+Y, frame included.
geometry() {
  xwininfo -id "$1" | awk '
    /Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4}
    /^  Width/ {w = $2} /^  Height/ {h = $2}
    END {print w "x" h "+" x "+" y}'
}

# Saves the screen area $2 (WxH+X+Y) as $1. Without the time stamps, a
# picture of an unchanged window is an unchanged file.
snap() {
  import -window root -crop "$2" +repage +set date:create +set date:modify \
    -define png:exclude-chunk=time "$1" || fail "could not take $1"
  [ -s "$1" ] || fail "$1 is empty"
  echo "  $(basename "$1") ($2)"
}

# The signature of the pixels: the same picture twice means the key press did
# not switch the tab.
check_changed() {
  [ "$(identify -format '%#' "$1")" != "$(identify -format '%#' "$2")" ] ||
    fail "$2 shows the same as $1: the tab did not switch"
}

# The four tabs of one language. Ctrl+Tab moves to the next tab.
# $1 file name suffix, $2 Language value.
window_pictures() {
  write_settings "$2" 0
  start_program
  id=$(wait_for_window)
  # The pointer stays off the window: over the "BackUp Path:" label it
  # would turn it blue.
  xdotool mousemove 0 0
  area=$(geometry "$id")
  previous="$out/window-main$1.png"
  snap "$previous" "$area"
  for tab in 7zip task options; do
    xdotool key ctrl+Tab
    sleep 1
    snap "$out/window-$tab$1.png" "$area"
    check_changed "$previous" "$out/window-$tab$1.png"
    previous="$out/window-$tab$1.png"
  done
  stop_program
}

# Prints the geometry of the taskbar: the visible window of Wine's desktop
# process that is not the desktop itself.
taskbar_geometry() {
  for w in $(xdotool search --onlyvisible --class explorer.exe 2>/dev/null); do
    g=$(geometry "$w")
    [ "$g" = "${desktop_w}x${desktop_h}+0+0" ] || { echo "$g"; return; }
  done
}

# Prints the id of the open tray menu, waiting up to two seconds.
wait_for_menu() {
  i=0
  while [ $i -lt 20 ]; do
    menu=$(xdotool search --onlyvisible --class quillvault.exe 2>/dev/null | head -1)
    [ -z "$menu" ] || { echo "$menu"; return; }
    i=$((i + 1))
    sleep 0.1
  done
}

# Started in the tray, a click on the icon in the taskbar's notification area
# opens the menu. The picture holds the menu and the icon below it.
tray_picture() {
  write_settings 1 1
  start_program
  # The hidden window exists once the program has built it and its icon.
  i=0
  until xdotool search --name '^Quillvault$' >/dev/null 2>&1; do
    i=$((i + 1))
    [ $i -le 600 ] || fail "the program did not start"
    sleep 0.1
  done
  taskbar=$(taskbar_geometry)
  [ -n "$taskbar" ] || fail "no taskbar on Wine's desktop"
  bar_h=${taskbar#*x}
  bar_h=${bar_h%%+*}
  bar_y=${taskbar##*+}
  # The only icon sits at the right end of the taskbar.
  menu=""
  tries=0
  while [ -z "$menu" ]; do
    tries=$((tries + 1))
    [ $tries -le 10 ] || fail "the tray menu did not open"
    sleep 1
    xdotool mousemove $((desktop_w - 10)) $((bar_y + bar_h / 2)) click 1
    menu=$(wait_for_menu)
  done
  sleep 1
  # Off the menu, or an item would be highlighted.
  xdotool mousemove $((desktop_w + 50)) $((desktop_h + 50))
  sleep 0.5
  g=$(geometry "$menu")
  x=$(($(echo "$g" | cut -d+ -f2) - 8))
  y=$(($(echo "$g" | cut -d+ -f3) - 8))
  snap "$out/tray-menu.png" "$((desktop_w - x))x$((desktop_h - y))+$x+$y"
  stop_program
}

# A backup in progress: a profile large enough (256 MiB that does not
# compress) that 7-Zip is well under way a few seconds after the click on
# Backup, which sits at the left of the Main tab; then Cancel, in the same
# place, ends it.
progress_picture() {
  thunderbird="$profile_unix/AppData/Roaming/Thunderbird"
  printf '[Profile0]\r\nName=default\r\nIsRelative=1\r\nPath=Profiles/x1y2z3.default\r\n' \
    >"$thunderbird/profiles.ini"
  head -c $((256 << 20)) /dev/urandom \
    >"$thunderbird/Profiles/x1y2z3.default/global-messages-db.sqlite"
  write_settings 1 0
  start_program
  id=$(wait_for_window)
  area=$(geometry "$id")
  xdotool mousemove --window "$id" 85 203 click 1
  xdotool mousemove 0 0
  sleep 4
  snap "$out/window-backup-progress.png" "$area"
  # A click that missed the button leaves the resting window of the Main tab.
  [ "$(identify -format '%#' "$out/window-main.png")" != \
    "$(identify -format '%#' "$out/window-backup-progress.png")" ] ||
    fail "the backup did not start: the picture shows the resting window"
  xdotool mousemove --window "$id" 85 203 click 1
  sleep 1
  stop_program
  rm -f "$thunderbird/profiles.ini" \
    "$thunderbird/Profiles/x1y2z3.default/global-messages-db.sqlite"
}

# The Main tab after a scheduled backup failed: the history beside the
# program holds one run that could not reach its backup folder.
warning_picture() {
  write_settings 1 0
  printf '%s\t%s\tscheduled\tfailed\t21\t%s\t0\t1\t%s\r\n' \
    2026-12-14T02:00:05Z '2026-12-14 03:00:05' \
    Quillvault_PC_Anna_20261214.7z \
    'Backup failed: the backup folder "E:\Backups\" cannot be reached; its drive or network share is not there.' \
    >"$app/Backup.history"
  start_program
  id=$(wait_for_window)
  xdotool mousemove 0 0
  snap "$out/window-main-warning.png" "$(geometry "$id")"
  stop_program
  rm -f "$app/Backup.history"
}

echo "Taking the pictures..."
window_pictures "" 1
window_pictures -de 2
window_pictures -ru 3
tray_picture
warning_picture
progress_picture
echo "Pictures saved in $out"
