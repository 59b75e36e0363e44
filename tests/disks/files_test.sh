#!/usr/bin/env bash
# What is already at or beside the target: a source named like the target's side files or its
# temporary file is never deleted; --force gives the new file a new file's mode unless it replaces
# this user's own regular file, and never a set-id bit; a full disk fails and leaves nothing.
#
#   files_test.sh <dravelo-export> <source.mdb>
. "$(dirname "$0")/common.sh"
NOBODY=$(id -u nobody 2>/dev/null) || skip "no user nobody"
NOGROUP=$(id -g nobody)

# The temporary name of out.sqlite, as the tool makes it.
mkdir "$SCRATCH/probe"
start_paused "$SOURCE" 1 "$SCRATCH/probe/out.sqlite" || finish
kill -KILL "$PAUSED"
wait "$PAUSED" 2>/dev/null
TEMP=$(basename "$(temporaries "$SCRATCH/probe")")
[ -n "$TEMP" ] || bad "no temporary file seen"

for name in out.sqlite-journal out.sqlite-wal out.sqlite-shm "$TEMP" "$TEMP-journal" "$TEMP-wal" "$TEMP-shm"; do
  for force in "" --force; do
    CASE="the source named $name, ${force:-no --force}"
    W=$(mktemp -d "$SCRATCH/source.XXXXXX")
    cp "$SOURCE" "$W/$name"
    [ -n "$force" ] && echo "earlier" >"$W/out.sqlite"
    run "$W/$name" 1 "$W/out.sqlite" $force
    cmp -s "$SOURCE" "$W/$name" || bad "the source was deleted or changed (status $RC: $OUT $ERR)"
    case $RC in
      0) is_export "$W/out.sqlite" || bad "success without the export" ;;
      1) [ "$(cat "$W/out.sqlite" 2>/dev/null)" = "${force:+earlier}" ] || bad "the earlier file changed: $ERR" ;;
      *) bad "status $RC: $ERR" ;;
    esac
    [ -z "$(temporaries "$W" | grep -vxF "$W/$name")" ] || bad "left $(temporaries "$W")"
  done
done

# who runs | umask | what out.sqlite is | the new file's mode | its owner
cp /bin/true "$SCRATCH/bin/setuid"
chmod 4755 "$SCRATCH/bin/setuid"
while IFS='|' read -r runner mask setup mode owner; do
  CASE="--force as $runner over $setup"
  W=$(mktemp -d "$SCRATCH/mode.XXXXXX")
  chmod 0777 "$W"
  case $setup in
    "a link to root's setuid file") ln -s "$SCRATCH/bin/setuid" "$W/out.sqlite" ;;
    "root's own"*) echo x >"$W/out.sqlite" && chmod "${setup##* }" "$W/out.sqlite" ;;
    "nobody's 0600 file") echo x >"$W/out.sqlite" && chown "$NOBODY" "$W/out.sqlite" && chmod 0600 "$W/out.sqlite" ;;
    "root's 0640 file") echo x >"$W/out.sqlite" && chmod 0640 "$W/out.sqlite" ;;
  esac
  as=()
  [ "$runner" = nobody ] && as=(setpriv --reuid="$NOBODY" --regid="$NOGROUP" --clear-groups --)
  (umask "$mask" && "${as[@]}" "$EXPORT" "$SOURCE" 1 "$W/out.sqlite" --force) >/dev/null 2>"$SCRATCH/log/err"
  RC=$?
  [ "$RC" -eq 0 ] && is_export "$W/out.sqlite" || bad "status $RC: $(cat "$SCRATCH/log/err")"
  [ "$(stat -c '%a %U' "$W/out.sqlite")" = "$mode $owner" ] ||
    bad "the new file is $(stat -c '%a %U' "$W/out.sqlite"), not $mode $owner"
  cmp -s /bin/true "$SCRATCH/bin/setuid" && [ "$(stat -c '%a %U' "$SCRATCH/bin/setuid")" = "4755 root" ] ||
    bad "the link's target changed"
done <<'EOF'
root|022|a link to root's setuid file|644|root
nobody|022|a link to root's setuid file|644|nobody
root|022|root's own 4755|755|root
root|022|root's own 2750|750|root
root|022|root's own 1604|604|root
root|022|nobody's 0600 file|644|root
nobody|002|root's 0640 file|664|nobody
EOF

# size of the tmpfs | what is on it first | --force | what the message ends with
while IFS='|' read -r size earlier force outcome; do
  CASE="a full disk of $size${earlier:+ holding an earlier file}"
  W=$(mktemp -d "$SCRATCH/full.XXXXXX")
  mount -t tmpfs -o "size=$size" tmpfs "$W" && undo "umount -l $W" || {
    bad "cannot mount"
    continue
  }
  if [ -n "$earlier" ]; then
    "$EXPORT" "$SOURCE" "$earlier" "$W/out.sqlite" -q >/dev/null || bad "the earlier file did not fit"
    cp "$W/out.sqlite" "$SCRATCH/log/earlier"
    dd if=/dev/zero of="$W/filling" bs=1k 2>/dev/null
  fi
  before=$(ls -A "$W")
  run "$SOURCE" 1 "$W/out.sqlite" $force
  [ "$RC" -eq 1 ] || bad "status $RC: $OUT"
  grep -qF "Na disku není místo" <<<"$ERR" && grep -qF "$outcome" <<<"$ERR" || bad "the message: $ERR"
  [ "$(ls -A "$W")" = "$before" ] || bad "left $(ls -A "$W")"
  [ -z "$earlier" ] || cmp -s "$W/out.sqlite" "$SCRATCH/log/earlier" || bad "the earlier file changed"
done <<'EOF'
16k|||Cílový soubor nebyl vytvořen.
64k|2|--force|zůstal beze změny.
EOF

finish
