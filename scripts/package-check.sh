#!/bin/sh
# Builds the portable zip and the setup (cmake --build --preset windows
# --target package installer) and checks them as a Windows user would get
# them:
#   - their names carry the version of project() in CMakeLists.txt, and the
#     README names that zip and that setup;
#   - it holds exactly quillvault.exe, Lang\ with the four language files,
#     7-Zip-License.txt and ReadMe.txt, each the file of the build;
#   - the version resource and the manifest of the exe carry the version,
#     and so does the setup's version resource;
#   - the SHA-256 checksum files beside them are in sha256sum's format and
#     right;
#   - ReadMe.txt has Windows line ends and names the program's files, the
#     exit codes and the switches that the code uses;
#   - the unpacked program, started under Wine as the Task Scheduler starts
#     it (quillvault.exe /b), makes one backup of a small generated profile,
#     and the archive holds exactly that profile;
#   - in the same Wine prefix the setup installs silently (/S) into the
#     user's programs folder: the program's files, the Start menu shortcut
#     and its target, the uninstall entry's values; the installed program
#     makes a backup; the same setup again keeps the settings, the log, the
#     history and the task byte for byte and puts back a 7z.exe that differs
#     from the program's; the silent uninstall removes the task (through the
#     stand-in task tool), the program's files, the shortcut and the entry,
#     keeps the settings and the log, and leaves the backups alone.
# Any mismatch ends it with a message and a non-zero exit code; success ends
# with one summary line.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build="$root/build/windows"

fail() {
  printf 'package-check: FAILED: %s\n' "$*" >&2
  exit 1
}

version=$(sed -n 's/^project(Quillvault VERSION \([^ )]*\).*/\1/p' CMakeLists.txt)
echo "$version" | grep -Eq '^[0-9]+\.[0-9]+\.[0-9]+$' ||
  fail "no major.minor.patch version in project() of CMakeLists.txt: '$version'"
name="Quillvault-$version-win64"
zip="$build/dist/$name.zip"
setup_name="Quillvault-$version-setup.exe"
setup="$build/dist/$setup_name"

# The README names the zip and the setup of the current version and no other.
readme_names=$(grep -o 'Quillvault-[0-9][0-9.]*-win64\.zip' README.md | sort -u)
[ "$readme_names" = "$name.zip" ] ||
  fail "README.md names '$(echo "$readme_names" | tr '\n' ' ')' instead of $name.zip"
readme_names=$(grep -o 'Quillvault-[0-9][0-9.]*-setup\.exe' README.md | sort -u)
[ "$readme_names" = "$setup_name" ] ||
  fail "README.md names '$(echo "$readme_names" | tr '\n' ' ')' instead of $setup_name"

# A fresh package and setup from this build, nothing left from an earlier
# one; the stand-in task tool of the uninstall check comes with them.
[ -f "$build/CMakeCache.txt" ] || cmake --preset windows >/dev/null
rm -rf "$build/dist"
cmake --build --preset windows --target package installer qv_fake_schtasks \
  >"$build/package.log" 2>&1 ||
  { cat "$build/package.log" >&2; fail "building the package failed"; }
[ -f "$zip" ] || fail "$zip was not made; dist holds: $(ls "$build/dist")"
[ -f "$setup" ] || fail "$setup was not made; dist holds: $(ls "$build/dist")"
[ "$(ls "$build/dist" | LC_ALL=C sort)" = "$(printf '%s\n' "$setup_name" \
  "$setup_name.sha256" "$name.zip" "$name.zip.sha256" | LC_ALL=C sort)" ] ||
  fail "dist holds more than the zip, the setup and their checksums: $(ls "$build/dist")"

# Each checksum file: one line, "<sha256>  <file name>", and right.
for file in "$name.zip" "$setup_name"; do
  sum_file="$build/dist/$file.sha256"
  [ "$(wc -l <"$sum_file")" -eq 1 ] || fail "$sum_file is not one line"
  grep -Eq "^[0-9a-f]{64}  $(echo "$file" | sed 's/\./\\./g')\$" "$sum_file" ||
    fail "$sum_file is not in sha256sum's format: $(cat "$sum_file")"
  (cd "$build/dist" && sha256sum --quiet -c "$file.sha256") ||
    fail "the checksum does not match $file"
done

# The unpacked program and the Wine run's prefix, in one throwaway folder.
work=$(mktemp -d -t qv-package.XXXXXX)
QV_WINE_ROOT="$work/wine"
export QV_WINE_ROOT
cleanup() {
  [ ! -s "$QV_WINE_ROOT/display" ] ||
    sh "$root/tests/win/wine-cleanup.sh" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The exact list of entries, then the files themselves.
app="$work/Quillvault"
unpack_start=$(date +%s.%N)
entries=$(python3 - "$zip" "$app" <<'EOF'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    bad = z.testzip()
    if bad:
        sys.exit("damaged entry: " + bad)
    for n in sorted(z.namelist()):
        print(n)
    z.extractall(sys.argv[2])
EOF
) || fail "could not read $zip"
unpack_end=$(date +%s.%N)
expected="7-Zip-License.txt
Lang/
Lang/dutch.lng
Lang/english.lng
Lang/german.lng
Lang/russian.lng
ReadMe.txt
quillvault.exe"
# Directory entries are optional in a zip; the files are not.
[ "$(echo "$entries" | grep -v '^Lang/$')" = "$(echo "$expected" | grep -v '^Lang/$')" ] ||
  fail "the zip holds
$entries
instead of
$expected"
file_count=$(echo "$entries" | grep -vc '/$')
cmp -s "$app/quillvault.exe" "$build/bin/quillvault.exe" ||
  fail "quillvault.exe in the zip is not the one of the build"
cmp -s "$app/7-Zip-License.txt" "$build/payload/License.txt" ||
  fail "7-Zip-License.txt in the zip is not 7-Zip's License.txt"
for l in dutch english german russian; do
  cmp -s "$app/Lang/$l.lng" "lang/$l.lng" || fail "Lang/$l.lng differs from lang/$l.lng"
done

# The version as Explorer's file properties show it.
info=$(python3 scripts/pe-version.py "$app/quillvault.exe") ||
  fail "no version information in quillvault.exe"
info_of=quillvault.exe
expect_info() {
  got=$(echo "$info" | sed -n "s/^$1=//p")
  [ "$got" = "$2" ] || fail "$info_of: $1 is '$got', expected '$2'"
}
expect_info FixedFileVersion "$version.0"
expect_info FixedProductVersion "$version.0"
expect_info FileVersion "$version"
expect_info ProductVersion "$version"
expect_info ProductName Quillvault
expect_info OriginalFilename quillvault.exe
expect_info ManifestVersion "$version.0"
info=$(python3 scripts/pe-version.py "$setup") ||
  fail "no version information in $setup_name"
info_of=$setup_name
expect_info FixedFileVersion "$version.0"
expect_info FixedProductVersion "$version.0"
expect_info FileVersion "$version"
expect_info ProductVersion "$version"
expect_info ProductName Quillvault

# ReadMe.txt: CR LF at every line end, no lone CR or LF anywhere.
readme="$app/ReadMe.txt"
python3 - "$readme" <<'EOF' || fail "ReadMe.txt does not have Windows line ends"
import sys
data = open(sys.argv[1], "rb").read()
lines = data.split(b"\r\n")
if not data.endswith(b"\r\n") or any(b"\r" in l or b"\n" in l for l in lines):
    sys.exit("ReadMe.txt: a line does not end in CR LF")
EOF
text=$(tr -d '\r' <"$readme")
head -1 "$readme" | tr -d '\r' | grep -qx "Quillvault $version for 64-bit Windows" ||
  fail "ReadMe.txt does not start with the version $version"
# The names and codes it gives are those of the code.
constant() {
  sed -n "s/.*$1\(\[\]\)\? = \"\?\([^\";]*\)\"\?;.*/\2/p" "$2"
}
settings=$(constant kSettingsFile src/settings/settings.h)
log="$(constant kLogName src/jobs/activity_log.h).log"
history=$(constant kHistoryFileName src/jobs/run_history.h)
no_folder=$(constant kExitNoBackupFolder src/jobs/backup.h)
not_started=$(constant kExitArchiverNotStarted src/jobs/archiver.h)
unreachable=$(constant kExitBackupFolderUnreachable src/jobs/backup.h)
unwritable=$(constant kExitBackupFolderUnwritable src/jobs/backup.h)
no_password=$(constant kExitPasswordUnusable src/jobs/encryption.h)
remove_task=$(constant kRemoveTaskSwitch src/app/command_line.h)
deploy=$(constant kDeploySwitch src/app/command_line.h)
verify=$(constant kVerifySwitch src/app/command_line.h)
[ -n "$remove_task" ] && [ -n "$deploy" ] && [ -n "$verify" ] ||
  fail "no kRemoveTaskSwitch, kDeploySwitch or kVerifySwitch in src/app/command_line.h"
for want in "$settings" "$log" "$history" 7z.exe 7z.dll BkUpDir 7-Zip-License.txt \
  "$name.zip" "$setup_name" Uninstall.exe "quillvault.exe $remove_task" \
  "quillvault.exe $deploy" "quillvault.exe $verify"; do
  [ -n "$want" ] && printf "%s\n" "$text" | grep -qF "$want" ||
    fail "ReadMe.txt does not name '$want'"
done
for code in 0 "$no_folder" "$not_started" "$unreachable" "$unwritable" \
  "$no_password"; do
  [ -n "$code" ] && printf "%s\n" "$text" | grep -Eq "^    $code  " ||
    fail "ReadMe.txt lists no exit code '$code'"
done

# One unattended backup by the unpacked program, in a fresh prefix.
sh tests/win/wine-setup.sh >"$work/setup.log" 2>&1 ||
  { cat "$work/setup.log" >&2; fail "no Wine prefix"; }
. tests/win/wine-env.sh
home=$($QV_NO_ASLR "$QV_WINE" cmd /c echo %USERPROFILE% 2>/dev/null | tr -d '\r\n')
home_unix=$(winepath -u "$home" 2>/dev/null)
[ -d "$home_unix" ] || fail "no user folder in the prefix ($home)"
roaming="$home_unix/AppData/Roaming"
profile="$roaming/Thunderbird"
mkdir -p "$profile/Profiles/k3v9.default/Mail/Local Folders" \
  "$profile/Profiles/k3v9.default/ImapMail/mail.example.org"
printf '[General]\r\nStartWithLastProfile=1\r\n\r\n[Profile0]\r\nName=default\r\nIsRelative=1\r\nPath=Profiles/k3v9.default\r\n' \
  >"$profile/profiles.ini"
printf 'user_pref("mail.check_all_imap_folders", true);\n' \
  >"$profile/Profiles/k3v9.default/prefs.js"
for n in $(seq 1 300); do
  printf 'From - Mon Mar  3 10:00:00 2025\r\nSubject: Note %s\r\n\r\nHello %s\r\n\r\n' "$n" "$n"
done >"$profile/Profiles/k3v9.default/Mail/Local Folders/Inbox"
: >"$profile/Profiles/k3v9.default/Mail/Local Folders/Inbox.msf"
printf 'Archive of %s\r\n' "$(date +%F)" \
  >"$profile/Profiles/k3v9.default/ImapMail/mail.example.org/INBOX"

backups="$work/My Backups"
mkdir -p "$backups"
# The Settings file in the program's own format: UTF-8 mark, CR LF lines.
printf '\357\273\277\r\nBkUpDir = %s\\\r\nCompression = 5\r\nLanguage = 1\r\n' \
  "$(winepath -w "$backups" 2>/dev/null)" >"$app/$settings"

status=0
(cd "$app" && timeout 240 $QV_NO_ASLR "$QV_WINE" quillvault.exe /b) \
  </dev/null >"$work/run.log" 2>&1 || status=$?
[ -f "$app/$log" ] || fail "the backup wrote no $log (exit code $status)"
[ "$status" -ne 124 ] || fail "quillvault.exe /b did not end within 240 s: $(cat "$app/$log")"
[ "$status" -eq 0 ] || fail "quillvault.exe /b exited with $status: $(cat "$app/$log")"

# The program's folder now holds what ReadMe.txt says it keeps there.
left=$(cd "$app" && ls | sort | tr '\n' ' ')
[ "$left" = "$(printf '%s\n' 7-Zip-License.txt 7z.dll 7z.exe "$log" "$history" \
  Lang ReadMe.txt quillvault.exe "$settings" | sort | tr '\n' ' ')" ] ||
  fail "after the backup the program's folder holds: $left"
for f in exe dll; do
  want=$(sed -n "s/^set(expected_${f}_sha256 \([0-9a-f]*\))/\1/p" cmake/FetchPayload.cmake)
  got=$(sha256sum "$app/7z.$f" | cut -d' ' -f1)
  [ -n "$want" ] && [ "$got" = "$want" ] || fail "the 7z.$f written out is not 7-Zip 25.01's"
done

# The one archive of today in a backup folder, checked by 7-Zip and holding
# exactly the profile's files under Thunderbird\; prints its name.
check_archive() {
  found=$(cd "$1" && ls)
  echo "$found" | grep -Eqx "Quillvault_[^_]+_[^_]+_$(date +%Y%m%d)\.7z" ||
    fail "$1 holds '$found', not one archive of today"
  7zz t "$1/$found" >/dev/null || fail "$found is damaged"
  in_archive=$(7zz l -slt "$1/$found" | python3 -c '
import sys
entry = {}
for line in sys.stdin.read().split("\n") + [""]:
    if " = " in line:
        k, v = line.split(" = ", 1)
        entry[k] = v
    elif not line and entry:
        if "Path" in entry and "Attributes" in entry and "D" not in entry["Attributes"].split()[0]:
            print(entry["Path"].replace("\\", "/"))
        entry = {}
' | sort)
  [ "$in_archive" = "$in_profile" ] ||
    fail "$found holds
$in_archive
instead of the profile's
$in_profile"
  echo "$found"
}
in_profile=$(cd "$roaming" && find Thunderbird -type f | sort)
archives=$(check_archive "$backups")

# The setup, in the same prefix. Wine's own task tool keeps no tasks; the
# stand-in of the Wine tests takes its place in the system folder, where the
# installed program looks for it, and keeps its tasks beside itself.
system=$(winepath -u 'C:\windows\system32' 2>/dev/null)
cp "$build/tests/win/schedule/schtasks.exe" "$system/schtasks.exe" ||
  fail "could not put the stand-in task tool into the prefix"
WINEDLLOVERRIDES="$WINEDLLOVERRIDES;schtasks.exe=n"
export WINEDLLOVERRIDES
task_name=$(sed -n 's/^TaskName = //p' lang/english.lng | head -1 | tr -d '\r')
[ -n "$task_name" ] || fail "lang/english.lng names no task"
task_there() {
  grep -q "^$task_name	" "$system/schtasks.tasks" 2>/dev/null
}

# The time of a silent install beside the time Wine takes to start at all.
bare_start=$(date +%s.%N)
$QV_NO_ASLR "$QV_WINE" cmd /c exit </dev/null >/dev/null 2>&1 || true
bare_end=$(date +%s.%N)
status=0
$QV_NO_ASLR "$QV_WINE" "$setup" /S </dev/null >"$work/setup.log" 2>&1 || status=$?
install_end=$(date +%s.%N)
[ "$status" -eq 0 ] || fail "$setup_name /S exited with $status"

# Where a program of the user goes: %LOCALAPPDATA%\Programs\Quillvault.
place="$home_unix/AppData/Local/Programs/Quillvault"
place_win="$home\\AppData\\Local\\Programs\\Quillvault"
# printf, not echo: a Windows path holds "\r" and the like.
lower() { printf '%s\n' "$1" | tr 'A-Z' 'a-z'; }
installed=$(cd "$place" 2>/dev/null && find . -type f | sed 's|^\./||' | LC_ALL=C sort) ||
  fail "the setup made no $place_win"
[ "$installed" = "$(printf '%s\n' 7-Zip-License.txt 7z.dll 7z.exe Lang/dutch.lng \
  Lang/english.lng Lang/german.lng Lang/russian.lng ReadMe.txt Uninstall.exe \
  quillvault.exe | LC_ALL=C sort)" ] ||
  fail "the setup installed
$installed"
cmp -s "$place/quillvault.exe" "$build/bin/quillvault.exe" ||
  fail "the installed quillvault.exe is not the one of the build"
cmp -s "$place/ReadMe.txt" "$app/ReadMe.txt" &&
  cmp -s "$place/7-Zip-License.txt" "$app/7-Zip-License.txt" ||
  fail "the installed ReadMe.txt or 7-Zip-License.txt is not the zip's"
for l in dutch english german russian; do
  cmp -s "$place/Lang/$l.lng" "lang/$l.lng" ||
    fail "the installed Lang/$l.lng differs from lang/$l.lng"
done
check_payload() {
  for f in exe dll; do
    want=$(sed -n "s/^set(expected_${f}_sha256 \([0-9a-f]*\))/\1/p" cmake/FetchPayload.cmake)
    got=$(sha256sum "$1/7z.$f" | cut -d' ' -f1)
    [ -n "$want" ] && [ "$got" = "$want" ] || fail "$2: 7z.$f is not 7-Zip 25.01's"
  done
}
check_payload "$place" "after the setup"

# The Start menu shortcut starts the program in its own folder, where it
# keeps its files.
link="$roaming/Microsoft/Windows/Start Menu/Programs/Quillvault.lnk"
[ -f "$link" ] || fail "the setup made no Start menu shortcut"
link_info=$(python3 scripts/shell-link.py "$link") || fail "the shortcut cannot be read"
link_value() { printf '%s\n' "$link_info" | sed -n "s/^$1=//p"; }
[ "$(lower "$(link_value Target)")" = "$(lower "$place_win\\quillvault.exe")" ] &&
  [ "$(lower "$(link_value WorkingDirectory)")" = "$(lower "$place_win")" ] ||
  fail "the Start menu shortcut leads to
$link_info"

# The entry of "Apps & features".
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillvault'
entry=$($QV_NO_ASLR "$QV_WINE" reg query "$uninstall_key" </dev/null 2>/dev/null | tr -d '\r') ||
  fail "no uninstall entry $uninstall_key"
entry_value() { printf '%s\n' "$entry" | sed -n "s/^ *$1  *REG_[A-Z_]*  *//p"; }
expect_entry() {
  [ "$(lower "$(entry_value "$1")")" = "$(lower "$2")" ] ||
    fail "the uninstall entry's $1 is '$(entry_value "$1")', expected '$2'"
}
vendor=$(sed -n 's/^set(CPACK_PACKAGE_VENDOR "\(.*\)")$/\1/p' cmake/Package.cmake)
expect_entry DisplayName Quillvault
expect_entry DisplayVersion "$version"
expect_entry Publisher "$vendor"
expect_entry DisplayIcon "$place_win\\quillvault.exe,0"
expect_entry InstallLocation "$place_win"
expect_entry UninstallString "\"$place_win\\Uninstall.exe\""
expect_entry QuietUninstallString "\"$place_win\\Uninstall.exe\" /S"
place_kb=$(find "$place" -type f -printf '%s\n' | awk '{ s += $1 } END { print int(s / 1024) }')
entry_kb=$(printf '%d' "$(entry_value EstimatedSize)")
[ $((entry_kb - place_kb)) -le 16 ] && [ $((place_kb - entry_kb)) -le 16 ] ||
  fail "the uninstall entry's EstimatedSize is $entry_kb KB for $place_kb KB"

# The installed program makes a backup where the user's programs are.
setup_backups="$work/Backups of the installed program"
mkdir -p "$setup_backups"
printf '\357\273\277\r\nBkUpDir = %s\\\r\nCompression = 5\r\nLanguage = 1\r\n' \
  "$(winepath -w "$setup_backups" 2>/dev/null)" >"$place/$settings"
status=0
(cd "$place" && timeout 240 $QV_NO_ASLR "$QV_WINE" quillvault.exe /b) \
  </dev/null >"$work/run-installed.log" 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "the installed quillvault.exe /b exited with $status: $(cat "$place/$log" 2>/dev/null)"
setup_archive=$(check_archive "$setup_backups")

# The same setup again over it, as an upgrade runs: the settings, the log,
# the history and the task are the user's and stay; a 7z.exe that is not the
# program's is replaced, an identical 7z.dll is not written.
printf 'history of the backups\r\n' >"$place/$history"
$QV_NO_ASLR "$QV_WINE" schtasks /create /sc daily /st 03:00 /tn "$task_name" \
  /tr "\"$place_win\\quillvault.exe\" /b" </dev/null >"$work/task.log" 2>&1 ||
  fail "the stand-in task tool made no task: $(cat "$work/task.log")"
task_there || fail "the stand-in task tool lists no task '$task_name'"
kept_sums=$(cd "$place" && sha256sum "$settings" "$log" "$history")
printf 'MZ an older 7-Zip' >"$place/7z.exe"
dll_time=$(stat -c %y "$place/7z.dll")
status=0
$QV_NO_ASLR "$QV_WINE" "$setup" /S </dev/null >>"$work/setup.log" 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "$setup_name /S over the installed program exited with $status"
[ "$(cd "$place" && sha256sum "$settings" "$log" "$history")" = "$kept_sums" ] ||
  fail "the second setup changed the settings, the log or the history"
task_there || fail "the second setup removed the task"
check_payload "$place" "after the second setup"
[ "$(stat -c %y "$place/7z.dll")" = "$dll_time" ] ||
  fail "the second setup wrote 7z.dll anew, though it was the program's"
cmp -s "$place/quillvault.exe" "$build/bin/quillvault.exe" ||
  fail "the second setup left another quillvault.exe"

# The silent uninstall. It goes on from a copy of itself in the temporary
# folder, so that it can delete its own file; it has ended when the program's
# folder holds only what it keeps, as its last step leaves it.
backups_before=$(cd "$work" && find "My Backups" "$(basename "$setup_backups")" \
  -type f -exec sha256sum {} + | sort)
uninstall_start=$(date +%s.%N)
status=0
$QV_NO_ASLR "$QV_WINE" "$place/Uninstall.exe" /S </dev/null >"$work/uninstall.log" 2>&1 ||
  status=$?
[ "$status" -eq 0 ] || fail "Uninstall.exe /S exited with $status"
kept=$(printf '%s\n' "$settings" "$log" "$history" | LC_ALL=C sort)
left=""
i=0
while :; do
  left=$(ls -A "$place" 2>/dev/null | LC_ALL=C sort)
  [ "$left" != "$kept" ] || break
  i=$((i + 1))
  [ $i -le 600 ] || fail "60 s after Uninstall.exe /S the program's folder holds:
$left"
  sleep 0.1
done
uninstall_end=$(date +%s.%N)
[ "$(cd "$place" && sha256sum "$settings" "$log" "$history")" = "$kept_sums" ] ||
  fail "the uninstall changed the settings, the log or the history it keeps"
! task_there || fail "the uninstall left the task '$task_name'"
grep -qx "/delete /tn $task_name /f" "$system/schtasks.calls" ||
  fail "the uninstall did not remove the task as Remove Task does: $(cat "$system/schtasks.calls")"
[ ! -e "$link" ] || fail "the uninstall left the Start menu shortcut"
! $QV_NO_ASLR "$QV_WINE" reg query "$uninstall_key" </dev/null >/dev/null 2>&1 ||
  fail "the uninstall left the entry $uninstall_key"
[ "$(cd "$work" && find "My Backups" "$(basename "$setup_backups")" \
  -type f -exec sha256sum {} + | sort)" = "$backups_before" ] ||
  fail "the uninstall changed the backup folders"

seconds() { awk "BEGIN { printf \"%.1f\", $2 - $1 }"; }
echo "package-check: OK: $name.zip ($file_count files, sha256 checked," \
  "exe and manifest version $version.0, ReadMe.txt in CR LF);" \
  "quillvault.exe /b under Wine made $archives with the profile's" \
  "$(echo "$in_profile" | wc -l) files;" \
  "$setup_name ($(awk "BEGIN { printf \"%.2f\", $(stat -c %s "$setup") / 1048576 }") MiB," \
  "sha256 checked) installed silently in $(seconds "$bare_end" "$install_end") s" \
  "(wine cmd /c exit: $(seconds "$bare_start" "$bare_end") s, the zip's unpack:" \
  "$(seconds "$unpack_start" "$unpack_end") s), made $setup_archive," \
  "installed again with the settings, log, history and task kept and 7z.exe" \
  "put back, and uninstalled silently in $(seconds "$uninstall_start" "$uninstall_end") s" \
  "with the task removed and the backups untouched"
