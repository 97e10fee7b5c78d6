#!/bin/sh
# Times the interactive backup job at each level: the mail client's downtime
# (from its end to its start again) when the backup copies the profile to a
# snapshot first and when it reads the profile directly, against a plain
# copy of the profile; the whole job both ways against the bare 7z.exe add
# command. Then the safe restore (extract beside the profile, then swap)
# against deleting the profile and extracting over it, and against the same
# extraction beside the profile and swap without the check of its files.
# Then a full backup against a differential one made after 2 % of the files
# changed as in a day, each against the bare 7z.exe command, their archives'
# sizes, and the restore from each. On a generated mail profile under Wine;
# the jobs run through the real Win32 ports with the genuine 7-Zip; only the
# window and the mail client are stand-ins. Prints the figures; removes everything it made.
#
# Options (environment):
#   QV_BENCH_MB      profile size in MiB (default 1024)
#   QV_BENCH_FILES   number of small files (default 10000 per GiB, min 100)
#   QV_BENCH_RUNS    timed runs per case; the best one counts (default 3)
#   QV_BENCH_LEVELS  compression levels (default "0 5"); the restore uses
#                    the archive of the first; "" times only the
#                    differential case
#   QV_BENCH_DIFF_LEVEL  level of the full and differential case (default 5;
#                    "" leaves it out)
#   QV_BENCH_DIFF_INBOX  1: the day's new mail goes into the two large
#                    inboxes too, which a differential archive then holds
#                    whole
#   QV_BENCH_RESTORE_RUNS  timed runs per restore case (default QV_BENCH_RUNS)
#   QV_BENCH_SEED    generator seed (default 20250301)
#   TMPDIR           where the throwaway folder goes
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
mb=${QV_BENCH_MB:-1024}
files=${QV_BENCH_FILES:-$((10000 * mb / 1024))}
[ "$files" -ge 100 ] || files=100
runs=${QV_BENCH_RUNS:-3}
levels=${QV_BENCH_LEVELS-0 5}
QV_BENCH_DIFF_LEVEL=${QV_BENCH_DIFF_LEVEL-5}
# Wine hands them on to the benchmark program.
export QV_BENCH_DIFF_LEVEL QV_BENCH_DIFF_INBOX
seed=${QV_BENCH_SEED:-20250301}

echo "Building the benchmark program..."
(cd "$root" && cmake --preset windows >/dev/null &&
  cmake --build --preset windows --target qv_jobs_bench qv_payload >/dev/null)
bench="$root/build/windows/bin/qv_jobs_bench.exe"
payload="$root/build/windows/payload"

echo "Preparing a throwaway Wine prefix..."
qv_root=$root
qv_session=qv-jobs
. "$root/tests/win/wine-session.sh"
run=$QV_WINE_ROOT

mkdir -p "$run/app/backups" "$run/home/AppData/Roaming/Thunderbird"
cp "$payload/7z.exe" "$payload/7z.dll" "$run/app/"
echo "Generating a profile of $mb MiB with $files small files..."
python3 "$root/scripts/bench/gen-profile.py" \
  "$run/home/AppData/Roaming/Thunderbird" "$mb" "$files" "$seed"
sync

app_win=$(qv_wine winepath -w "$run/app" 2>/dev/null)
home_win=$(qv_wine winepath -w "$run/home" 2>/dev/null)
echo "Timing, best of $runs (load before: $(cut -d' ' -f1-3 /proc/loadavg))"
# shellcheck disable=SC2086 # one argument per level
qv_wine "$bench" "$app_win" "$home_win" "$runs" $levels 2>/dev/null | tr -d '\r'
echo "Load after: $(cut -d' ' -f1-3 /proc/loadavg); $(nproc) cores; $("$QV_WINE" --version)"
