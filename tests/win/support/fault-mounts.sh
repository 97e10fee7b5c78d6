#!/bin/sh
# Runs the fault tests (the Windows program given) with two small file
# systems of their own: an 8 MB one that a backup or a restore fills, and a
# read-only one that holds only a Settings file and a log, as a working
# folder where nothing can be written. Mounting needs root; without it the
# cases that need these are skipped, and the rest still runs.
set -u
. "$(dirname "$0")/../wine-env.sh"
mnt="$QV_WINE_ROOT/mounts"
mkdir -p "$mnt/full" "$mnt/read-only" "$mnt/backups"
release() {
  for m in full read-only; do
    mountpoint -q "$mnt/$m" && umount "$mnt/$m"
  done
}
release
if mount -t tmpfs -o size=8m qv-full "$mnt/full" 2>/dev/null; then
  export QV_FULL_DISK="$mnt/full"
fi
if mount -t tmpfs -o size=1m qv-read-only "$mnt/read-only" 2>/dev/null; then
  backups="Z:$(printf '%s' "$mnt/backups" | tr / '\\')"
  printf '\357\273\277\r\nBkUpDir = %s\\\r\nCompression = 1\r\nLanguage = 1\r\n' \
    "$backups" >"$mnt/read-only/quillvault.prefs"
  printf 'An earlier line 01/02/2026 10:00:00\r\n' >"$mnt/read-only/Backup.log"
  mount -o remount,ro "$mnt/read-only" &&
    export QV_READ_ONLY_DIR="$mnt/read-only"
fi
$QV_NO_ASLR "$QV_WINE" "$@"
rc=$?
release
exit $rc
