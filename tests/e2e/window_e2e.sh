#!/usr/bin/env bash
# End to end, as a person would: the real program under Xvfb, driven with xdotool.
# Starts the program with the sample database as its argument, as a file manager or the desktop
# menu does, chooses a customer with the keyboard, saves it under a typed name, confirms the
# completion box, then checks the SQLite file. Then the open dialog, from the program's folder.
# Saves a screenshot of the window with the customer loaded into the output folder.
#
#   window_e2e.sh <path of bin/dravelo> <output folder>
# Exit 77 (skipped) only when Xvfb is not installed.
set -u

PROGRAM=$1
OUT=$2
BIN=$(dirname "$PROGRAM")
SKIP=77

if ! command -v Xvfb >/dev/null 2>&1; then
  echo "SKIP: Xvfb is not installed (Debian package xvfb); the end-to-end window test cannot run."
  exit $SKIP
fi
for tool in xdotool xprop sqlite3 import; do
  command -v "$tool" >/dev/null 2>&1 || { echo "FAIL: $tool is missing (scripts/install-deps --test installs it)"; exit 1; }
done
[ -x "$PROGRAM" ] || { echo "FAIL: no program at $PROGRAM"; exit 1; }
[ -f "$BIN/ukazka.mdb" ] || { echo "FAIL: no sample database next to the program"; exit 1; }

rm -rf "$OUT"
mkdir -p "$OUT/work"
TARGET_BASE="$OUT/work/zakaznik"   # typed without an extension: the dialog adds .sqlite
TARGET="$TARGET_BASE.sqlite"

XVFB_PID=""
APP_PID=""
cleanup() {
  [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
  wait 2>/dev/null
}
trap cleanup EXIT

# Xvfb picks a free display itself and reports it once it accepts clients.
exec 3>"$OUT/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$OUT/xvfb.log" 2>&1 &
XVFB_PID=$!
exec 3>&-
for _ in $(seq 100); do
  [ -s "$OUT/display" ] && break
  sleep 0.1
done
[ -s "$OUT/display" ] || { echo "FAIL: Xvfb did not start"; cat "$OUT/xvfb.log"; exit 1; }
export DISPLAY=":$(head -n1 "$OUT/display")"
echo "Xvfb on $DISPLAY"

fail() {
  echo "FAIL: $*"
  import -window root "$OUT/failure.png" 2>/dev/null && echo "screen saved to $OUT/failure.png"
  echo "--- program output"; cat "$OUT/program.log" 2>/dev/null
  exit 1
}

# Waits until the program shows a visible window other than the main one; prints its id.
wait_dialog() {
  local what=$1 w
  for _ in $(seq 150); do
    for w in $(xdotool search --onlyvisible --pid "$APP_PID" 2>/dev/null); do
      if [ "$w" != "$MAIN" ]; then echo "$w"; return 0; fi
    done
    kill -0 "$APP_PID" 2>/dev/null || return 1
    sleep 0.1
  done
  echo "no $what appeared" >&2
  return 1
}

# Waits until the program shows no window but the main one.
wait_only_main() {
  local w other
  for _ in $(seq 150); do
    other=""
    for w in $(xdotool search --onlyvisible --pid "$APP_PID" 2>/dev/null); do
      [ "$w" != "$MAIN" ] && other=$w
    done
    [ -z "$other" ] && return 0
    sleep 0.1
  done
  return 1
}

# There is no window manager: input goes to the window that holds the X focus.
type_into() {
  local window=$1; shift
  xdotool windowfocus "$window" && sleep 0.3 && "$@"
}

# A first run: the program's remembered settings go to the output folder, not the user's.
export XDG_CONFIG_HOME="$OUT/config"
(cd "$OUT/work" && exec "$PROGRAM" "$BIN/ukazka.mdb") >"$OUT/program.log" 2>&1 &
APP_PID=$!

MAIN=$(timeout 20 xdotool search --sync --onlyvisible --name "Dravelo MS Access do SQLite" | head -n1)
[ -n "$MAIN" ] || fail "the main window did not appear"
TITLE=$(xdotool getwindowname "$MAIN")
[ "$TITLE" = "Dravelo MS Access do SQLite [verze 2026-06-22]" ] || fail "caption is '$TITLE'"
# The program's own icon, built in, so that it shows also when run from the build tree.
xprop -id "$MAIN" _NET_WM_ICON | grep -q '_NET_WM_ICON(CARDINAL) = ' || fail "the window has no icon"
eval "$(xdotool getwindowgeometry --shell "$MAIN")"
[ "$WIDTH" = 804 ] && [ "$HEIGHT" = 578 ] || fail "window is ${WIDTH}x$HEIGHT, not 804x578"
[ "$X" = $(((1280 - 804) / 2)) ] && [ "$Y" = $(((1024 - 578) / 2)) ] || fail "window at $X,$Y is not centred"
sleep 0.5

# The database named on the command line is open: no dialog, the path in the window.
sleep 1
wait_only_main || fail "a box appeared after start"

# Choose the first customer with the keyboard: Tab past the recent-files arrow (the database just
# opened is listed) to the list, arrow down on the closed list.
type_into "$MAIN" xdotool key Tab Tab
sleep 0.2
xdotool key Down
sleep 1
import -window "$MAIN" "$OUT/window.png" || import -window root "$OUT/window.png" || fail "no screenshot"
echo "screenshot: $OUT/window.png"

# Save: click "Uložit zákazníka do SQLite…" (416,24 137x25), type a name, no question follows.
xdotool mousemove --window "$MAIN" 484 36 click 1
SAVE=$(wait_dialog "save dialog") || fail "the save dialog did not appear"
type_into "$SAVE" xdotool key ctrl+a
xdotool type --delay 10 "$TARGET_BASE"
xdotool key Return

# The completion box ends the run; confirm it with Return.
BOX=""
for _ in $(seq 300); do
  w=$(wait_dialog "completion box") || fail "no completion box"
  if [ "$w" != "$SAVE" ]; then BOX=$w; break; fi
  sleep 0.1
done
[ -n "$BOX" ] || fail "the completion box did not appear"
BOXNAME=$(xdotool getwindowname "$BOX")
[ "$BOXNAME" = "Dravelo" ] || fail "the box after saving is titled '$BOXNAME' (an error box?)"
[ -f "$TARGET" ] || fail "no file $TARGET"
type_into "$BOX" xdotool key Return
wait_only_main || fail "the completion box did not close"
kill -0 "$APP_PID" 2>/dev/null || fail "the program ended"
sleep 0.3
import -window "$MAIN" "$OUT/window-saved.png" || import -window root "$OUT/window-saved.png" || fail "no screenshot"
echo "screenshot after saving: $OUT/window-saved.png"

# The file holds the customer.
q() { sqlite3 "$TARGET" "$1"; }
[ "$(q "SELECT Hodnota FROM nastaveni WHERE Klic='Verze'")" = "2026-06-22" ] || fail "no Verze row"
[ "$(q "SELECT count(*) FROM nastaveni")" = 12 ] || fail "not twelve settings rows"
[ "$(q "SELECT Hodnota FROM nastaveni WHERE Klic='Stat'")" = "Česká republika" ] || fail "Stat row"
APPLIANCES=$(q "SELECT count(*) FROM spotrebice")
[ "$APPLIANCES" -gt 0 ] 2>/dev/null || fail "no appliances written"
ORPHANS=$(q "SELECT count(*) FROM mereni WHERE Spotrebic_id NOT IN (SELECT Id FROM spotrebice)")
[ "$ORPHANS" = 0 ] || fail "$ORPHANS measurements without their appliance"
echo "written: $APPLIANCES appliances, $(q "SELECT count(*) FROM mereni") measurements, customer '$(q "SELECT Hodnota FROM nastaveni WHERE Klic='Nazev'")'"
# Open again with Ctrl+O: the dialog starts in the program's folder, beside the sample.
type_into "$MAIN" xdotool key ctrl+o
OPEN=$(wait_dialog "open dialog") || fail "the open dialog did not appear"
NAME=$(xdotool getwindowname "$OPEN")
case "$NAME" in "Vyberte soubor datab"*) ;; *) fail "open dialog titled '$NAME'" ;; esac
type_into "$OPEN" xdotool type --delay 20 "ukazka.mdb"
xdotool key Return
wait_only_main || fail "the open dialog did not close"
kill -0 "$APP_PID" 2>/dev/null || fail "the program ended after opening from the dialog"
echo "PASS"
