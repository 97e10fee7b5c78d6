#!/bin/sh
# Installs what is missing, builds both targets and runs every test.
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh

cmake --preset linux
cmake --build --preset linux
ctest --preset linux
# Each fuzz target for 60 seconds, about five minutes in all.
sh scripts/fuzz.sh 60

cmake --preset windows
# clang-tidy and cppcheck over both compile databases; any finding fails.
sh scripts/static-analysis.sh
# The shape the compilers cannot see: no include cycles among the jobs, one
# message loop, the Settings file opened by the settings layer only.
python3 scripts/check-structure.py
cmake --build --preset windows
ctest --preset windows
# The release zip from this build, checked and run once under Wine.
sh scripts/package-check.sh

# The pictures of the window in docs/, taken from the build just made.
sh scripts/pictures.sh
