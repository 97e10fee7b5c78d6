#!/bin/sh
# Static analysis of the program's sources: clang-tidy with the checks of
# .clang-tidy, then cppcheck. Any finding fails the script.
#   scripts/static-analysis.sh
# Needs both presets configured (cmake --preset linux, cmake --preset
# windows): the core and the fakes are analysed with the linux compile
# database, the Win32 layer and the Windows entry point with the windows one,
# parsed for the MinGW-w64 target. The tests (*_test.cc, tests/, fuzz/) are
# left out: they are held to the compilers' warnings only.
set -eu
cd "$(dirname "$0")/.."
start=$(date +%s)
jobs=2

for preset in linux windows; do
  if [ ! -f "build/$preset/compile_commands.json" ]; then
    echo "build/$preset/compile_commands.json is missing:" \
      "run cmake --preset $preset first" >&2
    exit 1
  fi
done

all=$(find src -name '*.cc' ! -name '*_test.cc' | LC_ALL=C sort)
win32=$(printf '%s\n' "$all" | grep -E '^src/platform/win32/|_win32\.cc$')
native=$(printf '%s\n' "$all" | grep -v -E '^src/platform/win32/|_win32\.cc$')

# Clang finds no C++ library of its own for MinGW-w64: give it the one the
# cross compiler of the windows build uses, and that compiler's target.
win_cxx=$(sed -n 's|^ *"command": "\([^ ]*\) .*src/platform/win32/.*|\1|p' \
  build/windows/compile_commands.json | head -n 1)
win_args="--extra-arg-before=--target=$("$win_cxx" -dumpmachine)"
win_args="$win_args --extra-arg=-nostdinc++"
cxx_dirs=$(echo | "$win_cxx" -x c++ -E -v - 2>&1 |
  sed -n '/^#include <...> search starts here:/,/^End of search list./p' |
  grep '/c++' || true)
if [ -z "$cxx_dirs" ]; then
  echo "no C++ headers found for $win_cxx" >&2
  exit 1
fi
for dir in $cxx_dirs; do win_args="$win_args --extra-arg=-isystem$dir"; done

failed=""

# One clang-tidy per file, two at a time; a file's findings print together.
tidy() {
  # shellcheck disable=SC2016 # expanded by the inner shell
  xargs -n 1 -P "$jobs" sh -c '
    out=$(clang-tidy --quiet "$@" 2>&1) && exit 0
    printf "%s\n" "$out" | grep -v " generated\.$"
    exit 1' clang-tidy "$@"
}
echo "clang-tidy: $(echo "$native" | wc -l) native files," \
  "$(echo "$win32" | wc -l) Win32 files"
printf '%s\n' "$native" | tidy -p build/linux || failed="$failed clang-tidy"
# shellcheck disable=SC2086 # win_args are separate words on purpose
printf '%s\n' "$win32" | tidy -p build/windows $win_args ||
  failed="$failed clang-tidy(win32)"

# cppcheck_run DATABASE FILES [OPTION...]: cppcheck over FILES, with the
# flags the database gives them.
# missingIncludeSystem: cppcheck reads its own descriptions of the standard
# library and the Windows API (--library) instead of the system headers.
cppcheck_run() {
  db=$1
  filters=""
  for f in $2; do filters="$filters --file-filter=$f"; done
  shift 2
  # shellcheck disable=SC2086 # one word per file
  cppcheck --project="$db" $filters "$@" --std=c++20 -j "$jobs" --quiet \
    --enable=warning,performance,portability,missingInclude --inline-suppr \
    --suppress=missingIncludeSystem --error-exitcode=1
}
echo "cppcheck"
cppcheck_run build/linux/compile_commands.json "$native" ||
  failed="$failed cppcheck"
cppcheck_run build/windows/compile_commands.json "$win32" --library=windows \
  --platform=win64 || failed="$failed cppcheck(win32)"

echo "static analysis took $(($(date +%s) - start)) s"
if [ -n "$failed" ]; then
  echo "static analysis found problems:$failed" >&2
  exit 1
fi
echo "static analysis: no findings"
