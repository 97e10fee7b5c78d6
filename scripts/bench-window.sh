#!/bin/sh
# Figures of the window under Wine, beside a program that only opens an empty
# window (qv_empty_window, built with the same flags): the size of the
# program file, the time from starting the process to its visible window
# (median of QV_BENCH_RUNS starts each) and the private memory of the idle
# window. Prints a table; removes everything it made.
#
# The start time runs from just before the shell starts the Windows program
# to the moment `xdotool search --onlyvisible` first finds its window mapped
# on the virtual display, so both programs carry the same cost of starting a
# process under Wine. Private memory is the sum of Private_Clean and
# Private_Dirty in /proc/<pid>/smaps_rollup of the Wine process (the pages
# no other process shares), read QV_BENCH_SETTLE seconds after the window
# showed.
#
# Options (environment):
#   QV_BENCH_RUNS    timed starts of each program (default 10)
#   QV_BENCH_SETTLE  seconds before the memory is read (default 5)
#   QV_BENCH_EXE     quillvault.exe to measure (default: build it)
#   QV_BENCH_EMPTY_EXE  the empty-window program (default: build it)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${QV_BENCH_RUNS:-10}
settle=${QV_BENCH_SETTLE:-5}

fail() {
  echo "bench-window.sh: $*" >&2
  exit 1
}

if [ -z "${QV_BENCH_EXE:-}" ] || [ -z "${QV_BENCH_EMPTY_EXE:-}" ]; then
  echo "Building quillvault.exe and qv_empty_window.exe..."
  (cd "$root" && cmake --preset windows >/dev/null &&
    cmake --build --preset windows -j2 --target quillvault qv_empty_window \
      >/dev/null)
fi
exe=${QV_BENCH_EXE:-$root/build/windows/bin/quillvault.exe}
empty_exe=${QV_BENCH_EMPTY_EXE:-$root/build/windows/bin/qv_empty_window.exe}
for f in "$exe" "$empty_exe"; do
  [ -f "$f" ] || fail "no program at $f"
done
for tool in xdotool Xvfb wineserver; do
  command -v "$tool" >/dev/null 2>&1 ||
    fail "$tool is missing; run scripts/install-deps.sh"
done

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
echo "Preparing a throwaway Wine prefix and display..."
qv_root=$root
qv_session=qv-bench-window
. "$root/tests/win/wine-session.sh"

# The program opens its window only when the mail profile exists; a Backup
# folder is set so that it starts as it does for a user who has one.
profile=$(qv_wine cmd /c echo %USERPROFILE% 2>/dev/null | tr -d '\r\n')
mkdir -p "$(qv_wine winepath -u "$profile" 2>/dev/null)/AppData/Roaming/Thunderbird"
mkdir -p "$WINEPREFIX/drive_c/Backups"
app="$QV_WINE_ROOT/app"
mkdir -p "$app/Lang" "$QV_WINE_ROOT/empty"
cp "$exe" "$app/quillvault.exe"
cp "$root"/lang/*.lng "$app/Lang/"
printf '\357\273\277\r\n' >"$app/quillvault.prefs"
printf '%s\r\n' 'BkUpDir = C:\Backups\' 'CloseToTray = 0' 'Compression = 5' \
  'OpenToTray = 0' 'ReopenTB = 0' 'StayOnTop = 0' 'Language = 1' \
  >>"$app/quillvault.prefs"
cp "$empty_exe" "$QV_WINE_ROOT/empty/qv_empty_window.exe"

# Starts program $2 in folder $1 and waits for its visible window, titled
# exactly $3. Sets pid (the Wine process: wine execs into it) and elapsed_ms.
start_program() {
  t0=$(date +%s%N)
  (cd "$1" && exec $QV_NO_ASLR "$QV_WINE" "$2" </dev/null >/dev/null 2>&1) &
  pid=$!
  i=0
  until xdotool search --onlyvisible --name "^$3\$" >/dev/null 2>&1; do
    [ -d "/proc/$pid" ] || fail "$2 ended before its window showed"
    i=$((i + 1))
    [ $i -le 10000 ] || fail "no window of $2"
    # A short pause leaves the cores to Wine; it adds at most 5 ms to both.
    sleep 0.005
  done
  elapsed_ms=$((($(date +%s%N) - t0) / 1000000))
  grep -qa "$2" "/proc/$pid/cmdline" || fail "process $pid is not $2"
  title=$3
}

# Ends the program and waits until its window is gone from the display, or
# the next start would find it at once.
stop_program() {
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  i=0
  while xdotool search --onlyvisible --name "^$title\$" >/dev/null 2>&1; do
    i=$((i + 1))
    [ $i -le 500 ] || fail "the window of process $pid stayed"
    sleep 0.01
  done
}

# Private memory of process $1 in KiB, and its resident set.
private_kib() {
  awk '/^Private_(Clean|Dirty):/ {s += $2} END {print s}' \
    "/proc/$1/smaps_rollup"
}
rss_kib() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status"; }

median() { sort -n | awk '{v[NR] = $1} END {
  if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# One start of each, untimed: the first start of the program writes the
# archiver files, and the first window brings up Wine's desktop process.
start_program "$app" quillvault.exe Quillvault
stop_program
start_program "$QV_WINE_ROOT/empty" qv_empty_window.exe "Empty window"
stop_program

echo "Timing $runs starts of each..."
: >"$QV_WINE_ROOT/qv.ms"
: >"$QV_WINE_ROOT/empty.ms"
round=0
while [ $round -lt "$runs" ]; do
  round=$((round + 1))
  # The order alternates, so a busy spell does not always hit the same one.
  order="qv empty"
  [ $((round % 2)) -eq 0 ] && order="empty qv"
  for which in $order; do
    if [ $which = qv ]; then
      start_program "$app" quillvault.exe Quillvault
    else
      start_program "$QV_WINE_ROOT/empty" qv_empty_window.exe "Empty window"
    fi
    echo "$elapsed_ms" >>"$QV_WINE_ROOT/$which.ms"
    stop_program
  done
done

echo "Reading the memory of the idle windows..."
start_program "$app" quillvault.exe Quillvault
sleep "$settle"
qv_private=$(private_kib "$pid")
qv_rss=$(rss_kib "$pid")
stop_program
start_program "$QV_WINE_ROOT/empty" qv_empty_window.exe "Empty window"
sleep "$settle"
empty_private=$(private_kib "$pid")
empty_rss=$(rss_kib "$pid")
stop_program

qv_ms=$(median <"$QV_WINE_ROOT/qv.ms")
empty_ms=$(median <"$QV_WINE_ROOT/empty.ms")
qv_best=$(sort -n "$QV_WINE_ROOT/qv.ms" | head -1)
empty_best=$(sort -n "$QV_WINE_ROOT/empty.ms" | head -1)
# The program carries the archiver as data and wrote it out at its first
# start; the rest of the file is the program itself.
archiver_size=$(($(stat -c %s "$app/7z.exe") + $(stat -c %s "$app/7z.dll")))
qv_size=$(stat -c %s "$exe")
empty_size=$(stat -c %s "$empty_exe")

echo
printf '%-30s %14s %14s %8s\n' "" "quillvault.exe" "empty window" "ratio"
printf '%-30s %14s %14s %8s\n' "file size (bytes)" "$qv_size" "$empty_size" \
  "$(awk -v a="$qv_size" -v b="$empty_size" 'BEGIN {printf "%.1f", a / b}')"
printf '%-30s %14s %14s %8s\n' "  without the archiver" \
  "$((qv_size - archiver_size))" "$empty_size" \
  "$(awk -v a=$((qv_size - archiver_size)) -v b="$empty_size" 'BEGIN {printf "%.1f", a / b}')"
printf '%-30s %14s %14s %8s\n' "start to window, median (ms)" "$qv_ms" "$empty_ms" \
  "$(awk -v a="$qv_ms" -v b="$empty_ms" 'BEGIN {printf "%.2f", a / b}')"
printf '%-30s %14s %14s %8s\n' "start to window, best (ms)" "$qv_best" "$empty_best" \
  "$(awk -v a="$qv_best" -v b="$empty_best" 'BEGIN {printf "%.2f", a / b}')"
printf '%-30s %14s %14s %8s\n' "private memory (KiB)" "$qv_private" \
  "$empty_private" \
  "$(awk -v a="$qv_private" -v b="$empty_private" 'BEGIN {printf "%.2f", a / b}')"
printf '%-30s %14s %14s %8s\n' "resident set (KiB)" "$qv_rss" "$empty_rss" \
  "$(awk -v a="$qv_rss" -v b="$empty_rss" 'BEGIN {printf "%.2f", a / b}')"
echo
echo "Starts (ms), quillvault.exe: $(tr '\n' ' ' <"$QV_WINE_ROOT/qv.ms")"
echo "Starts (ms), empty window:   $(tr '\n' ' ' <"$QV_WINE_ROOT/empty.ms")"
echo "Median of $runs starts each; memory read $settle s after the window showed."
echo "Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
echo "Wine: $("$QV_WINE" --version 2>/dev/null)"
echo "Load average before: $load_before; after: $(cut -d' ' -f1-3 /proc/loadavg)"
