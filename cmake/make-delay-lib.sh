#!/bin/sh
# Makes a delay-import library from a MinGW-w64 import library: a program
# linked with it loads the DLL at the first call of one of its functions
# instead of at its start. Every function the import library names goes in,
# so no call can fall back to an ordinary import unnoticed.
# Usage: make-delay-lib.sh NM DLLTOOL IMPORT_LIBRARY DLL_NAME OUTPUT
set -eu
nm=$1
dlltool=$2
library=$3
dll=$4
output=$5
definition="$output.def"
{
  echo "LIBRARY $dll"
  echo "EXPORTS"
  # A function has its thunk (T) and its import slot (__imp_); data, which
  # cannot be delay-loaded, has only the slot.
  "$nm" "$library" | awk '
    $2 == "T" { code[$3] = 1 }
    $2 == "I" && $3 ~ /^__imp_/ { slot[substr($3, 7)] = 1 }
    END { for (name in code) if (name in slot) print name }' | sort
} >"$definition"
"$dlltool" --input-def "$definition" --dllname "$dll" \
  --output-delaylib "$output"
