#!/usr/bin/env bash
# The export into a local folder that is also reachable through a bindfs alias (FUSE, locks not
# passed through): a live run's temporary file is never swept by a run through the other path,
# a killed run's is swept only where its lock would have been seen, another target's temporary
# file survives every run, and a run survives the alias being lazily unmounted.
#
#   bindfs_test.sh <dravelo-export> <source.mdb>
. "$(dirname "$0")/common.sh"
command -v bindfs >/dev/null || skip "bindfs missing (Debian package bindfs)"
[ -c /dev/fuse ] || skip "/dev/fuse missing"

mkdir "$SCRATCH/local" "$SCRATCH/alias"
bindfs "$SCRATCH/local" "$SCRATCH/alias" 2>/dev/null || skip "bindfs cannot mount here"
undo "umount $SCRATCH/alias || umount -l $SCRATCH/alias"
[ "$(findmnt -n -o FSTYPE --target "$SCRATCH/alias")" = fuse ] || {
  echo "FAIL: the bindfs alias mounts as $(findmnt -n -o FSTYPE --target "$SCRATCH/alias"), not fuse"
  exit 1
}
LOCAL=$SCRATCH/local

# A killed run's of another target, long still: never this target's to remove.
OTHER=$LOCAL/.other.sqlite~0123456789abcdef.part
echo "another target's" >"$OTHER"
touch -d '-1 hour' "$OTHER"
other_survives() { [ "$(cat "$OTHER" 2>/dev/null)" = "another target's" ] || bad "removed $OTHER"; }

# first's path | second's path | what refuses the second
while IFS='|' read -r first second refusal; do
  CASE="a run through $second while one through $first is live"
  start_paused "$SOURCE" 1 "$SCRATCH/$first/out.sqlite" || continue
  claim=$(stat -c %i "$(temporaries "$LOCAL" | grep -v other)")
  run "$SOURCE" 1 "$SCRATCH/$second/out.sqlite"
  [ "$RC" -eq 1 ] && grep -qE "$refusal" <<<"$ERR" || bad "not refused (status $RC): $ERR"
  [ "$(stat -c %i "$(temporaries "$LOCAL" | grep -v other)" 2>/dev/null)" = "$claim" ] ||
    bad "the live run's temporary file went"
  resume
  [ "$RC" -eq 0 ] && is_export "$LOCAL/out.sqlite" || bad "the live run: status $RC: $ERR"
  [ -z "$(temporaries "$LOCAL" | grep -v other)" ] || bad "left $(temporaries "$LOCAL")"
  other_survives
  rm -f "$LOCAL/out.sqlite"
done <<'EOF'
local|alias|Počkejte
alias|local|právě používá jiný program|Počkejte
alias|alias|právě používá jiný program
EOF

CASE="a killed run's temporary file"
start_paused "$SOURCE" 1 "$LOCAL/out.sqlite" && {
  kill -KILL "$PAUSED"
  wait "$PAUSED" 2>/dev/null
  left=$(temporaries "$LOCAL" | grep -v other)
  # Through FUSE nobody's lock can be seen: a file changed minutes ago may be a live run's.
  run "$SOURCE" 1 "$SCRATCH/alias/out.sqlite"
  [ "$RC" -eq 1 ] && grep -q "Počkejte" <<<"$ERR" || bad "through the alias: status $RC: $ERR"
  [ -n "$left" ] && [ -f "$left" ] || bad "swept through the alias"
  run "$SOURCE" 1 "$LOCAL/out.sqlite"
  [ "$RC" -eq 0 ] && is_export "$LOCAL/out.sqlite" || bad "locally: status $RC: $ERR"
  [ -z "$(temporaries "$LOCAL" | grep -v other)" ] || bad "left $(temporaries "$LOCAL")"
  other_survives
  rm -f "$LOCAL/out.sqlite"
}

CASE="the alias lazily unmounted during a run through it"
start_paused "$SOURCE" 1 "$SCRATCH/alias/out.sqlite" && {
  umount -l "$SCRATCH/alias"
  resume
  success_only_if_there "$LOCAL/out.sqlite"
  [ -z "$(temporaries "$LOCAL" | grep -v other)" ] || bad "left $(temporaries "$LOCAL")"
  other_survives
}

finish
