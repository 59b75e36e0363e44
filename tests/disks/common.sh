# Sourced by the disk tests: arguments, skips, a scratch tmpfs, paused runs and the checks of an
# export's result. Everything mounted or started is undone on exit, in reverse order.
#
#   <test>.sh <dravelo-export> <source.mdb>
set -u
export LC_ALL=C.UTF-8
unset DRAVELO_EXPORT_PAUSE_AT DRAVELO_EXPORT_PAUSED_FILE

skip() {
  echo "SKIP: $*"
  exit 77
}

[ $# -eq 2 ] && [ -x "$1" ] && [ -f "$2" ] || {
  echo "usage: $0 <dravelo-export> <source.mdb>"
  exit 2
}
[ "$(id -u)" -eq 0 ] || skip "not root: the disk tests mount file systems"
command -v sqlite3 >/dev/null || skip "sqlite3 missing (Debian package sqlite3)"

FAILED=0
CASE=""
bad() {
  echo "FAIL: $CASE: $*"
  FAILED=1
}
finish() {
  [ "$FAILED" -eq 0 ] && echo "PASS"
  exit "$FAILED"
}

UNDO=()
PIDS=()
undo() { UNDO+=("$1"); }
cleanup() {
  local i
  # Runs left stopped by a failed case hold files on the mounts.
  for i in "${PIDS[@]}"; do kill -KILL "$i" 2>/dev/null; done
  wait 2>/dev/null
  for ((i = ${#UNDO[@]} - 1; i >= 0; i--)); do eval "${UNDO[i]}" >/dev/null 2>&1; done
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# A tmpfs of its own, so that "local" means the same on every machine. The tool and the source
# are copied in, where any user may run and read them.
SCRATCH=$(mktemp -d /tmp/dravelo-disks.XXXXXX)
undo "rmdir $SCRATCH"
mount -t tmpfs -o size=256m,mode=0755 tmpfs "$SCRATCH" 2>/dev/null || skip "cannot mount a tmpfs here"
undo "umount $SCRATCH || umount -l $SCRATCH"
mkdir "$SCRATCH/bin" "$SCRATCH/log"
cp "$1" "$SCRATCH/bin/dravelo-export"
cp "$2" "$SCRATCH/bin/source.mdb"
EXPORT=$SCRATCH/bin/dravelo-export
SOURCE=$SCRATCH/bin/source.mdb

# An export is customer 1's when its rows are those of a reference export.
"$EXPORT" "$SOURCE" 1 "$SCRATCH/bin/reference.sqlite" -q >/dev/null || {
  echo "FAIL: the reference export into $SCRATCH/bin"
  exit 1
}
REFERENCE=$(sqlite3 -readonly "$SCRATCH/bin/reference.sqlite" .dump | md5sum)
is_export() { [ -f "$1" ] && [ "$(sqlite3 -readonly "$1" .dump 2>/dev/null | md5sum)" = "$REFERENCE" ]; }

# Temporary files of the export under the folders given.
temporaries() { find "$@" -name '.*~*.part' 2>/dev/null; }

# run ARGS...: the tool's status in RC, its messages in OUT and ERR.
run() {
  "$EXPORT" "$@" >"$SCRATCH/log/out" 2>"$SCRATCH/log/err"
  RC=$?
  OUT=$(cat "$SCRATCH/log/out")
  ERR=$(cat "$SCRATCH/log/err")
}

# start_paused ARGS...: an export that stops itself at its first measurement (its pid in PAUSED);
# fails when it ends instead.
start_paused() {
  DRAVELO_EXPORT_PAUSE_AT=measurements:1 "$EXPORT" "$@" >"$SCRATCH/log/paused-out" 2>"$SCRATCH/log/paused-err" &
  PAUSED=$!
  PIDS+=("$PAUSED")
  local i
  for ((i = 0; i < 600; i++)); do
    [ "$(sed -E 's/.*\) (.).*/\1/' "/proc/$PAUSED/stat" 2>/dev/null)" = T ] && return 0
    kill -0 "$PAUSED" 2>/dev/null || break
    sleep 0.05
  done
  bad "the run did not pause: $(cat "$SCRATCH/log/paused-err")"
  return 1
}

# resume: continues the paused run; its status in RC, its messages in OUT and ERR.
resume() {
  kill -CONT "$PAUSED"
  wait "$PAUSED"
  RC=$?
  OUT=$(cat "$SCRATCH/log/paused-out")
  ERR=$(cat "$SCRATCH/log/paused-err")
}

# The outcome of a run that may fail: success only with customer 1's export at FILE; a failure
# says so in Czech and leaves no file there. Anything else (a crash) is a failure of the case.
success_only_if_there() {
  local file=$1
  case $RC in
    0) is_export "$file" || bad "success claimed, but $file is not the export (${OUT})" ;;
    1)
      grep -q "Export nebyl dokončen" <<<"$ERR" || bad "a failure without the Czech outcome: $ERR"
      [ ! -e "$file" ] || bad "failed (${ERR}), yet $file exists"
      ;;
    *) bad "exit status $RC: $ERR" ;;
  esac
}
