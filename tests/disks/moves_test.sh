#!/usr/bin/env bash
# The target's folder changed under a paused run: a link on its path swapped to another folder,
# the folder renamed or removed, its disk lazily unmounted. The finished file lands in the folder
# the run started in, or the run fails and says so; never success for a file that is not there,
# nothing in any other folder, no temporary file anywhere.
#
#   moves_test.sh <dravelo-export> <source.mdb>
. "$(dirname "$0")/common.sh"

# name | target below the case's folder | the change | where the file may land ("-": nowhere)
while IFS='|' read -r name target change lands; do
  CASE="$name during a run"
  W=$SCRATCH/$name
  mkdir -p "$W/A" "$W/B"
  ln -s A "$W/L"
  # Another folder's file of the target's name, which a run that follows the path would replace.
  echo "B's file" >"$W/B/out.sqlite"
  start_paused "$SOURCE" 1 "$W/$target" --force || continue
  (cd "$W" && eval "$change") || bad "the change failed"
  resume
  if [ "$lands" = - ]; then
    [ "$RC" -eq 1 ] && grep -q "Export nebyl dokončen" <<<"$ERR" || bad "status $RC: $OUT $ERR"
  else
    success_only_if_there "$W/$lands/out.sqlite"
  fi
  [ "$(cat "$W/B/out.sqlite")" = "B's file" ] || bad "the other folder's file changed"
  [ "$(find "$W" -name out.sqlite | wc -l)" -le 2 ] || bad "files: $(find "$W" -name out.sqlite)"
  [ -z "$(temporaries "$W")" ] || bad "left $(temporaries "$W")"
done <<'EOF'
link-swapped|L/out.sqlite|ln -s B L.new && mv -T L.new L|A
folder-renamed|A/out.sqlite|mv A A2|A2
folder-removed|A/out.sqlite|rm -r A|-
EOF

# The disk is reached through two mounts; after one is lazily unmounted the other still shows
# whether the run's "done" is true.
CASE="a tmpfs lazily unmounted during a run"
mkdir "$SCRATCH/disk" "$SCRATCH/twin"
mount -t tmpfs -o size=16m tmpfs "$SCRATCH/disk" && undo "umount -l $SCRATCH/disk" &&
  mount --bind "$SCRATCH/disk" "$SCRATCH/twin" && undo "umount -l $SCRATCH/twin" || bad "cannot mount"
start_paused "$SOURCE" 1 "$SCRATCH/disk/out.sqlite" && {
  umount -l "$SCRATCH/disk" || bad "umount -l"
  resume
  success_only_if_there "$SCRATCH/twin/out.sqlite"
  [ -z "$(ls -A "$SCRATCH/disk")" ] || bad "the mount point's folder holds $(ls -A "$SCRATCH/disk")"
  [ -z "$(temporaries "$SCRATCH/twin")" ] || bad "left $(temporaries "$SCRATCH/twin")"
}

finish
