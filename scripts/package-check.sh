#!/bin/sh
# Builds the portable zip (cmake --build --preset windows --target package)
# and checks it as a Windows user would get it:
#   - its name carries the version of project() in CMakeLists.txt, and the
#     README names that zip;
#   - it holds exactly quillvault.exe, Lang\ with the four language files,
#     7-Zip-License.txt and ReadMe.txt, each the file of the build;
#   - the version resource and the manifest of the exe carry the version;
#   - the SHA-256 checksum file beside it is in sha256sum's format and right;
#   - ReadMe.txt has Windows line ends and names the program's files and the
#     exit codes that the code uses;
#   - the unpacked program, started under Wine as the Task Scheduler starts
#     it (quillvault.exe /b), makes one backup of a small generated profile,
#     and the archive holds exactly that profile.
# Any mismatch ends it with a message and a non-zero exit code; success ends
# with one summary line.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build="$root/build/windows"

fail() {
  echo "package-check: FAILED: $*" >&2
  exit 1
}

version=$(sed -n 's/^project(Quillvault VERSION \([^ )]*\).*/\1/p' CMakeLists.txt)
echo "$version" | grep -Eq '^[0-9]+\.[0-9]+\.[0-9]+$' ||
  fail "no major.minor.patch version in project() of CMakeLists.txt: '$version'"
name="Quillvault-$version-win64"
zip="$build/dist/$name.zip"

# The README names the zip of the current version and no other.
readme_names=$(grep -o 'Quillvault-[0-9][0-9.]*-win64\.zip' README.md | sort -u)
[ "$readme_names" = "$name.zip" ] ||
  fail "README.md names '$(echo "$readme_names" | tr '\n' ' ')' instead of $name.zip"

# A fresh package from this build, nothing left from an earlier one.
[ -f "$build/CMakeCache.txt" ] || cmake --preset windows >/dev/null
rm -rf "$build/dist"
cmake --build --preset windows --target package >"$build/package.log" 2>&1 ||
  { cat "$build/package.log" >&2; fail "building the package failed"; }
[ -f "$zip" ] || fail "$zip was not made; dist holds: $(ls "$build/dist")"
[ "$(ls "$build/dist")" = "$(printf '%s\n' "$name.zip" "$name.zip.sha256")" ] ||
  fail "dist holds more than the zip and its checksum: $(ls "$build/dist")"

# The checksum file: one line, "<sha256>  <zip name>", and right.
sum_file="$zip.sha256"
[ "$(wc -l <"$sum_file")" -eq 1 ] || fail "$sum_file is not one line"
grep -Eq "^[0-9a-f]{64}  $name\.zip\$" "$sum_file" ||
  fail "$sum_file is not in sha256sum's format: $(cat "$sum_file")"
(cd "$build/dist" && sha256sum --quiet -c "$name.zip.sha256") ||
  fail "the checksum does not match $name.zip"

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
expect_info() {
  got=$(echo "$info" | sed -n "s/^$1=//p")
  [ "$got" = "$2" ] || fail "quillvault.exe: $1 is '$got', expected '$2'"
}
expect_info FixedFileVersion "$version.0"
expect_info FixedProductVersion "$version.0"
expect_info FileVersion "$version"
expect_info ProductVersion "$version"
expect_info ProductName Quillvault
expect_info OriginalFilename quillvault.exe
expect_info ManifestVersion "$version.0"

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
no_folder=$(constant kExitNoBackupFolder src/jobs/backup.h)
not_started=$(constant kExitArchiverNotStarted src/jobs/archiver.h)
unreachable=$(constant kExitBackupFolderUnreachable src/jobs/backup.h)
unwritable=$(constant kExitBackupFolderUnwritable src/jobs/backup.h)
no_password=$(constant kExitPasswordUnusable src/jobs/encryption.h)
for want in "$settings" "$log" 7z.exe 7z.dll BkUpDir 7-Zip-License.txt; do
  [ -n "$want" ] && echo "$text" | grep -qF "$want" ||
    fail "ReadMe.txt does not name '$want'"
done
for code in 0 "$no_folder" "$not_started" "$unreachable" "$unwritable" \
  "$no_password"; do
  [ -n "$code" ] && echo "$text" | grep -Eq "^    $code  " ||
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
[ "$left" = "$(printf '%s\n' 7-Zip-License.txt 7z.dll 7z.exe "$log" Lang ReadMe.txt \
  quillvault.exe "$settings" | sort | tr '\n' ' ')" ] ||
  fail "after the backup the program's folder holds: $left"
for f in exe dll; do
  want=$(sed -n "s/^set(expected_${f}_sha256 \([0-9a-f]*\))/\1/p" cmake/FetchPayload.cmake)
  got=$(sha256sum "$app/7z.$f" | cut -d' ' -f1)
  [ -n "$want" ] && [ "$got" = "$want" ] || fail "the 7z.$f written out is not 7-Zip 25.01's"
done

archives=$(cd "$backups" && ls)
echo "$archives" | grep -Eqx "Quillvault_[^_]+_[^_]+_$(date +%Y%m%d)\.7z" ||
  fail "the backup folder holds '$archives', not one archive of today"
archive="$backups/$archives"
7zz t "$archive" >/dev/null || fail "$archives is damaged"
# The archive's files, under Thunderbird\, against the profile's.
in_archive=$(7zz l -slt "$archive" | python3 -c '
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
in_profile=$(cd "$roaming" && find Thunderbird -type f | sort)
[ "$in_archive" = "$in_profile" ] ||
  fail "$archives holds
$in_archive
instead of the profile's
$in_profile"

echo "package-check: OK: $name.zip ($file_count files, sha256 checked," \
  "exe and manifest version $version.0, ReadMe.txt in CR LF);" \
  "quillvault.exe /b under Wine made $archives with the profile's" \
  "$(echo "$in_profile" | wc -l) files"
