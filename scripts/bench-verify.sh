#!/bin/sh
# Times the verification of the Backup folder against 7-Zip alone: under
# Wine, in a throwaway prefix, a generated profile is backed up once at
# level 5 and the archive copied to older days, then
#   - quillvault.exe /verify tests every archive (one 7-Zip run each), and
#   - 7z.exe t is started from the shell for each archive in turn,
# each best of QV_BENCH_RUNS. The ratio /verify : 7z t is the figure of
# interest. Options (environment): QV_BENCH_MB (profile size, default 64),
# QV_BENCH_ARCHIVES (default 5), QV_BENCH_RUNS (default 3), QV_BENCH_EXE.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
mb=${QV_BENCH_MB:-64}
archives=${QV_BENCH_ARCHIVES:-5}
runs=${QV_BENCH_RUNS:-3}
files=$((10000 * mb / 1024))
[ "$files" -ge 100 ] || files=100

if [ -z "${QV_BENCH_EXE:-}" ]; then
  (cd "$root" && cmake --preset windows >/dev/null &&
    cmake --build --preset windows --target quillvault >/dev/null)
  QV_BENCH_EXE="$root/build/windows/bin/quillvault.exe"
fi
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
qv_root=$root
qv_session=qv-bench-verify
. "$root/tests/win/wine-session.sh"
run=$QV_WINE_ROOT
now_ms() { echo $(($(date +%s%N) / 1000000)); }
win_var() { qv_wine cmd /c echo "%$1%" 2>/dev/null | tr -d '\r\n'; }

home_win=$(win_var USERPROFILE)
computer=$(win_var COMPUTERNAME)
user=$(win_var USERNAME)
profile="$(qv_wine winepath -u "$home_win" 2>/dev/null)/AppData/Roaming/Thunderbird"
mkdir -p "$run/app" "$run/out"
out_win="$(qv_wine winepath -w "$run/out" 2>/dev/null)\\"
python3 "$root/scripts/bench/gen-profile.py" "$profile" "$mb" "$files" 20250301 >/dev/null
cp "$QV_BENCH_EXE" "$run/app/quillvault.exe"
printf '\357\273\277\r\nBkUpDir = %s\r\nCompression = 5\r\nLanguage = 1\r\n' \
  "$out_win" >"$run/app/quillvault.prefs"
(cd "$run/app" && qv_wine quillvault.exe /b >/dev/null 2>&1) ||
  { echo "the backup failed" >&2; exit 1; }
made=$(ls "$run/out"/*.7z)
i=1
while [ "$i" -lt "$archives" ]; do
  cp "$made" "$run/out/Quillvault_${computer}_${user}_202401$(printf %02d "$i").7z"
  i=$((i + 1))
done

# The archives' Windows paths, found before any timing starts.
: >"$run/paths"
for a in "$run/out"/*.7z; do
  qv_wine winepath -w "$a" 2>/dev/null >>"$run/paths"
done
best_verify=""
best_bare=""
keep_best() {  # current best, new value
  if [ -z "$1" ] || [ "$2" -lt "$1" ]; then echo "$2"; else echo "$1"; fi
}
r=1
while [ "$r" -le "$runs" ]; do
  t0=$(now_ms)
  (cd "$run/app" && qv_wine quillvault.exe /verify >/dev/null 2>&1) ||
    { echo "/verify failed" >&2; tail -3 "$run/app/Backup.log" >&2; exit 1; }
  best_verify=$(keep_best "$best_verify" $(($(now_ms) - t0)))
  t0=$(now_ms)
  while IFS= read -r a; do
    (cd "$run/app" && qv_wine 7z.exe t -bso0 -bsp1 "$a" >/dev/null 2>&1) ||
      { echo "7z t failed" >&2; exit 1; }
  done <"$run/paths"
  best_bare=$(keep_best "$best_bare" $(($(now_ms) - t0)))
  r=$((r + 1))
done
size=$(wc -c <"$made" | tr -d ' ')
echo "load before: $load_before, after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "archives: $archives of $size bytes ($mb MiB profile, level 5), best of $runs"
echo "quillvault.exe /verify: $best_verify ms"
echo "7z.exe t, one after another: $best_bare ms"
awk -v a="$best_verify" -v b="$best_bare" 'BEGIN { printf "ratio /verify : 7z t = %.3f\n", a / b }'
