#!/bin/sh
# Links for the Wine tests, made from this side since Wine cannot make them:
# a Thunderbird folder holding a link to a folder above itself (a loop) and
# one to a folder outside it that holds a file.
set -eu
root=$1
rm -rf "$root"
profile=$root/home/AppData/Roaming/Thunderbird
mkdir -p "$profile/Profiles" "$root/outside"
printf 'not the profile' > "$root/outside/kept.txt"
ln -s .. "$profile/Profiles/loop"
ln -s ../../../../outside "$profile/outside"
