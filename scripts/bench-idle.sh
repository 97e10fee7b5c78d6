#!/bin/sh
# What the idle program costs: the CPU time quillvault.exe uses under Wine
# while nobody touches it, with the window shown and with the program in the
# notification area, beside an empty Win32 window built with the same flags
# (qv_empty_window), without and with an icon in the notification area,
# measured in the same run. The program's figures are also given against the
# empty window with its icon, beside the floor of 30 ms per 30 s that an idle
# program is held to. The CPU time is read from /proc/<pid>/stat (utime +
# stime) of the program's process and of the Wine server, at the start and at
# the end of the quiet period. Prints a table; removes everything it made.
#
# Options (environment):
#   QV_IDLE_SECONDS  length of the quiet period (default 30)
#   QV_IDLE_SETTLE   seconds to wait after the start before measuring (5)
#   QV_BENCH_EXE     quillvault.exe to measure (default: build it)
#   QV_BENCH_EMPTY_EXE  the empty window (default: build qv_empty_window)
#   QV_IDLE_POINTER  "X Y": where the mouse pointer rests on the display
#                    during the quiet period, moved there after the settling
#                    time (default: where it is, the display's centre, which
#                    the centred window covers)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
secs=${QV_IDLE_SECONDS:-30}
settle=${QV_IDLE_SETTLE:-5}

if [ -z "${QV_BENCH_EXE:-}" ] || [ -z "${QV_BENCH_EMPTY_EXE:-}" ]; then
  echo "Building quillvault.exe and qv_empty_window.exe..."
  (cd "$root" && cmake --preset windows >/dev/null &&
    cmake --build --preset windows -j2 --target quillvault qv_empty_window \
      >/dev/null)
fi
exe=${QV_BENCH_EXE:-$root/build/windows/bin/quillvault.exe}
empty_exe=${QV_BENCH_EMPTY_EXE:-$root/build/windows/bin/qv_empty_window.exe}
for f in "$exe" "$empty_exe"; do
  [ -f "$f" ] || { echo "no program at $f" >&2; exit 1; }
done

echo "Preparing a throwaway Wine prefix and display..."
qv_root=$root
qv_session=qv-idle
. "$root/tests/win/wine-session.sh"
run=$QV_WINE_ROOT

# Clock ticks of CPU time (user + system) a process has used so far.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
win_var() { qv_wine cmd /c echo "%$1%" 2>/dev/null | tr -d '\r\n'; }
hz=$(getconf CLK_TCK)

# The set-up's persistent server, known by the prefix it serves, so that its
# CPU time can be read too.
wineserver_pid() {
  for dir in /proc/[0-9]*; do
    case $(cat "$dir/comm" 2>/dev/null) in wineserver*) ;; *) continue ;; esac
    # A process may end between the listing and the read.
    if { tr '\0' '\n' <"$dir/environ"; } 2>/dev/null |
      grep -qxF "WINEPREFIX=$WINEPREFIX"; then
      echo "${dir#/proc/}"
      return 0
    fi
  done
  return 1
}
server_pid=$(wineserver_pid) || { echo "no Wine server found" >&2; exit 1; }
home_win=$(win_var USERPROFILE)
mkdir -p "$(qv_wine winepath -u "$home_win" 2>/dev/null)/AppData/Roaming/Thunderbird"

# One program folder per case: the program as quillvault.exe, its language
# files and a Settings file that puts it in the tray or not.
prepare() { # folder exe open_to_tray
  mkdir -p "$1/Lang"
  cp "$2" "$1/quillvault.exe"
  cp "$root"/lang/*.lng "$1/Lang/"
  printf 'BkUpDir = \r\nCloseToTray = 0\r\nCompression = 0\r\nOpenToTray = %s\r\nReopenTB = 0\r\nStayOnTop = 0\r\nLanguage = 1\r\n' \
    "$3" >"$1/quillvault.prefs"
}

# Prints the program's and the server's CPU use over the quiet period, in
# percent of one core, and the CPU seconds both used together.
measure() { # folder [arguments]
  (cd "$1" && exec $QV_NO_ASLR "$QV_WINE" quillvault.exe ${2:-} </dev/null >/dev/null 2>&1) &
  pid=$!
  sleep "$settle"
  if [ -n "${QV_IDLE_POINTER:-}" ]; then
    # Moved once the window is there, so that Wine sees the motion, then
    # given time to show a tooltip.
    # shellcheck disable=SC2086 # two numbers
    xdotool mousemove --sync $QV_IDLE_POINTER
    sleep 3
  fi
  if ! [ -d "/proc/$pid" ]; then
    code=0
    wait "$pid" || code=$?
    echo "the program ended early with exit code $code" >&2
    exit 1
  fi
  p0=$(cpu_ticks "$pid")
  s0=$(cpu_ticks "$server_pid")
  sleep "$secs"
  p1=$(cpu_ticks "$pid")
  s1=$(cpu_ticks "$server_pid")
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  awk -v p=$((p1 - p0)) -v s=$((s1 - s0)) -v hz="$hz" -v t="$secs" \
    'BEGIN { printf "%8.3f %%  %8.3f %%  %6.2f s\n",
             100 * p / hz / t, 100 * s / hz / t, (p + s) / hz }'
  total_ms=$(((p1 - p0 + s1 - s0) * 1000 / hz))
}

echo
echo "CPU use while idle, over $secs s (percent of one core; CLK_TCK $hz)"
printf '%-28s %10s  %10s  %8s\n' "program, state" "program" "wineserver" "total"
for kind in shown tray empty emptytray; do
  folder="$run/$kind"
  arguments=
  case $kind in
    shown) prepare "$folder" "$exe" 0; label="quillvault, window shown" ;;
    tray) prepare "$folder" "$exe" 1; label="quillvault, in the tray" ;;
    empty) prepare "$folder" "$empty_exe" 0; label="empty window" ;;
    emptytray)
      prepare "$folder" "$empty_exe" 0
      arguments=/tray
      label="empty window with tray icon"
      ;;
  esac
  printf '%-28s ' "$label"
  measure "$folder" "$arguments"
  eval "ms_$kind=\$total_ms"
done
echo
# The floor scales with the quiet period: 30 ms for each 30 s, 1 ms a second.
floor_ms=$secs
for kind in shown tray; do
  eval "ms=\$ms_$kind"
  over=$((ms - ms_emptytray))
  verdict="within"
  [ "$over" -le "$floor_ms" ] || verdict="ABOVE"
  printf 'quillvault %-6s against the empty window with tray icon: %+d ms (%s the floor of %d ms)\n' \
    "$kind" "$over" "$verdict" "$floor_ms"
done
echo
echo "Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
echo "Load before: $(cut -d' ' -f1-3 /proc/loadavg)"
