#!/usr/bin/env bash
# The export onto an exFAT disk image mounted through FUSE (a USB stick as most Linux desktops
# mount it; the mount shows as fuseblk): it publishes, two runs whose names differ only in case
# meet at one claim, names the disk forbids are refused before any work, --force replaces.
#
#   exfat_test.sh <dravelo-export> <source.mdb>
. "$(dirname "$0")/common.sh"
command -v mkfs.exfat >/dev/null || skip "mkfs.exfat missing (Debian package exfatprogs)"
command -v mount.exfat-fuse >/dev/null || skip "mount.exfat-fuse missing (Debian package exfat-fuse)"
[ -c /dev/fuse ] || skip "/dev/fuse missing"

truncate -s 32M "$SCRATCH/exfat.img"
mkfs.exfat "$SCRATCH/exfat.img" >/dev/null || skip "mkfs.exfat cannot make an image here"
LOOP=$(losetup -f --show "$SCRATCH/exfat.img" 2>/dev/null) || skip "no loop device"
undo "losetup -d $LOOP"
STICK=$SCRATCH/stick
mkdir "$STICK"
mount.exfat-fuse "$LOOP" "$STICK" >/dev/null 2>&1 || skip "mount.exfat-fuse cannot mount here"
undo "umount $STICK || umount -l $STICK"
[ "$(findmnt -n -o FSTYPE --target "$STICK")" = fuseblk ] || {
  echo "FAIL: the exFAT image mounts as $(findmnt -n -o FSTYPE --target "$STICK"), not fuseblk"
  exit 1
}

CASE="a plain export"
run "$SOURCE" 1 "$STICK/plain.sqlite"
[ "$RC" -eq 0 ] && is_export "$STICK/plain.sqlite" || bad "status $RC: $ERR"
[ -z "$(temporaries "$STICK")" ] || bad "left $(temporaries "$STICK")"
rm -f "$STICK/plain.sqlite"

# first | second | what refuses the second. A disk that ignores case has one file for both names;
# FUSE gives each spelling its own inode, so a lock on one is not seen through the other and the
# second run may only be told to wait.
while IFS='|' read -r first second refusal; do
  CASE="$second while $first is written"
  start_paused "$SOURCE" 1 "$STICK/$first" || continue
  claim=$(temporaries "$STICK")
  run "$SOURCE" 1 "$STICK/$second"
  [ "$RC" -eq 1 ] && grep -qE "$refusal" <<<"$ERR" || bad "not refused as in use (status $RC): $ERR"
  [ "$(temporaries "$STICK")" = "$claim" ] && [ -n "$claim" ] || bad "the live run's temporary file went"
  resume
  [ "$RC" -eq 0 ] && is_export "$STICK/$first" || bad "the first run: status $RC: $ERR"
  [ "$(ls -A "$STICK")" = "$first" ] || bad "the disk holds: $(ls -A "$STICK")"
  rm -f "$STICK/$first"
done <<'EOF'
TWO.sqlite|two.sqlite|právě používá jiný program|se možná právě ukládá.*Počkejte
same.sqlite|same.sqlite|právě používá jiný program
EOF

# name | what the reason names
while IFS='|' read -r name problem; do
  CASE="the name '$name'"
  run "$SOURCE" 1 "$STICK/$name"
  [ "$RC" -eq 1 ] || bad "status $RC"
  grep -qF "$problem" <<<"$ERR" && grep -qF "Zvolte jiný název." <<<"$ERR" || bad "the reason: $ERR"
  grep -q "^Error" <<<"$ERR" && bad "refused only after writing: $ERR"
  [ -z "$(ls -A "$STICK")" ] || bad "left $(ls -A "$STICK")"
done <<'EOF'
a:b.sqlite|nesmí obsahovat znak „:“
a?b.sqlite|nesmí obsahovat znak „?“
out.sqlite |nesmí končit mezerou ani tečkou
CON.sqlite|Název „CON“ má v systému Windows zařízení
tečka.|nesmí končit mezerou ani tečkou
EOF

CASE="--force over an existing file"
run "$SOURCE" 2 "$STICK/force.sqlite"
run "$SOURCE" 1 "$STICK/force.sqlite" --force
[ "$RC" -eq 0 ] && is_export "$STICK/force.sqlite" || bad "status $RC: $ERR"
[ "$(ls -A "$STICK")" = force.sqlite ] || bad "the disk holds: $(ls -A "$STICK")"

finish
