#!/bin/sh
# Checks the archives that the end-to-end backup tests made, independently of
# our code, with Debian's 7-Zip: each archive tests sound, its top level holds
# the folder Thunderbird, and the extracted tree equals the profile byte for
# byte. Each case folder that expects a good archive holds a file "verify".
set -eu
out=$(cd "$1" && pwd)
command -v 7zz >/dev/null || { echo "7zz (Debian package 7zip) is missing"; exit 1; }
export LANG=C.UTF-8 LC_ALL=C.UTF-8
checked=0
for case in "$out"/*/; do
  [ -f "$case/verify" ] || continue
  # The profile lies under home, or under a user folder in it.
  for profile in "$case"/home/AppData/Roaming/Thunderbird \
                 "$case"/home/*/AppData/Roaming/Thunderbird; do
    [ -d "$profile" ] && break
  done
  for archive in "$case"/backups/*.7z "$case"/backups/*/*.7z; do
    [ -f "$archive" ] || continue
    echo "== $archive"
    7zz t "$archive" >/dev/null
    top=$(7zz l -slt -ba "$archive" | sed -n 's/^Path = //p' | cut -d/ -f1 | sort -u)
    want_top=Thunderbird
    if [ -f "$case/verify-elsewhere" ]; then
      want_top=$(printf 'Profiles-elsewhere\nThunderbird')
    fi
    if [ "$top" != "$want_top" ]; then
      echo "top level is not just $want_top: $top"; exit 1
    fi
    x=$(mktemp -d)
    7zz x -y -o"$x" "$archive" >/dev/null
    diff -r "$profile" "$x/Thunderbird"
    # Each profile kept elsewhere ("number folder" below the case), without
    # its cache folders, which the backup leaves out.
    if [ -f "$case/verify-elsewhere" ]; then
      while read -r n dir; do
        diff -r -x cache2 -x startupCache "$case/$dir" "$x/Profiles-elsewhere/$n"
        if [ -e "$x/Profiles-elsewhere/$n/cache2" ]; then
          echo "cache2 of $dir is in the archive"; exit 1
        fi
      done <"$case/verify-elsewhere"
      grep -q "$(printf '^1\t')" "$x/Profiles-elsewhere/index.txt"
    fi
    # The folder lists must agree too, empty folders included.
    (cd "$profile" && find . -type d | sort) >"$x/want"
    (cd "$x/Thunderbird" && find . -type d | sort) >"$x/got"
    cmp "$x/want" "$x/got"
    rm -rf "$x"
    checked=$((checked + 1))
  done
done
if [ "$checked" -eq 0 ]; then
  echo "no archive to check in $out"; exit 1
fi
echo "$checked archives match their profiles"
