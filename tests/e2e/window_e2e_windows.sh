#!/usr/bin/env bash
# End to end on Windows, as a person would: the real Windows program under Wine on Xvfb, driven
# with xdotool. Unpacks the portable zip (proving it runs without installing) into a folder with
# Czech letters and a space, starts dravelo.exe with the sample database as its argument, as
# Explorer does, chooses a customer with the keyboard, saves it with the button's shortcut through
# Windows' own save dialog (a bare name, so that the dialog's start folder is tested), confirms the
# completion box, opens the sample again with Ctrl+O, closes the window with Alt+F4, then checks
# the SQLite file against the source, that every DLL came from the program's folder, that the
# settings went to the registry and that nothing was written into the program's folder.
# Saves screenshots of the window with the customer loaded into the output folder.
#
#   window_e2e_windows.sh <zip, dist folder or program folder> <wine runner> <output folder>
# The runner is scripts/windows/wine-run; a fresh Wine prefix is made in the output folder.
# Exit 77 (skipped) only when Xvfb or Wine is not installed.
set -u

SOURCE=${1:?usage: $0 <zip, dist folder or program folder> <wine runner> <output folder>}
RUNNER=${2:?usage: $0 <zip, dist folder or program folder> <wine runner> <output folder>}
OUT=${3:?usage: $0 <zip, dist folder or program folder> <wine runner> <output folder>}
SKIP=77
CAPTION="Dravelo MS Access do SQLite [verze 2026-06-22]"

if ! command -v Xvfb >/dev/null 2>&1; then
  echo "SKIP: Xvfb is not installed (Debian package xvfb); the Windows window test cannot run."
  exit $SKIP
fi
pick() { local c; for c in "$@"; do [ -n "$c" ] && [ -x "$c" ] && { echo "$c"; return 0; }; done; return 1; }
if ! pick /usr/lib/wine/wine64 "$(command -v wine64)" "$(command -v wine)" >/dev/null; then
  echo "SKIP: Wine is not installed (Debian packages wine wine64); the Windows window test cannot run."
  exit $SKIP
fi
WINESERVER=$(pick /usr/lib/wine/wineserver64 /usr/lib/wine/wineserver "$(command -v wineserver)") ||
  { echo "SKIP: wineserver is not installed (Debian packages wine wine64)."; exit $SKIP; }
for tool in xdotool xprop sqlite3 import jq unzip; do
  command -v "$tool" >/dev/null 2>&1 || { echo "FAIL: $tool is missing (scripts/install-deps --test installs it)"; exit 1; }
done
[ -x "$RUNNER" ] || { echo "FAIL: no Wine runner at $RUNNER"; exit 1; }
RUNNER=$(cd "$(dirname "$RUNNER")" && pwd)/$(basename "$RUNNER")

case "$OUT" in /*) ;; *) OUT=$PWD/$OUT ;; esac
PREFIX=$OUT/wineprefix
# Two runs into one folder (two ctest runs in one build tree) take turns; nothing started here
# holds the lock.
mkdir -p "$(dirname "$OUT")"
exec 9>"$OUT.lock"
flock -w 240 9 || { echo "FAIL: another run has used $OUT for 240 s"; exit 1; }
# Wine's services of an earlier, interrupted run of this prefix.
[ -d "$PREFIX" ] && WINEPREFIX=$PREFIX "$WINESERVER" -k >/dev/null 2>&1 </dev/null
rm -rf "$OUT"
mkdir -p "$OUT/home/Documents"

# A Czech user's download folder: the program's paths must be Unicode end to end.
if [[ "$SOURCE" == *.zip ]]; then
  [ -f "$SOURCE" ] || { echo "FAIL: no $SOURCE (build the target windows_dist)"; exit 1; }
  ZIP=$SOURCE
elif [ -f "$SOURCE/dravelo.exe" ]; then
  ZIP=""
  APPDIR=$(cd "$SOURCE" && pwd)
else
  ZIP=$(ls -t "$SOURCE"/dravelo-*-windows-x64.zip 2>/dev/null | head -n1)
  [ -n "$ZIP" ] || { echo "FAIL: no dravelo-*-windows-x64.zip in $SOURCE (build the target windows_dist)"; exit 1; }
fi
if [ -n "$ZIP" ]; then
  UNPACKED="$OUT/Stažené soubory"
  mkdir -p "$UNPACKED"
  unzip -q "$ZIP" -d "$UNPACKED" </dev/null || { echo "FAIL: could not unpack $ZIP"; exit 1; }
  APPDIR=$UNPACKED/Dravelo
  echo "unpacked $(basename "$ZIP") into $UNPACKED"
fi
PROGRAM=$APPDIR/dravelo.exe
[ -f "$PROGRAM" ] || { echo "FAIL: no dravelo.exe in $APPDIR"; exit 1; }
[ -f "$APPDIR/ukazka.mdb" ] || { echo "FAIL: no sample database next to the program"; exit 1; }

# What the program's folder holds before the program runs: afterwards it must hold the same.
folder_state() { (cd "$APPDIR" && find . -printf '%p %s %T@\n' | LC_ALL=C sort); }
folder_state >"$OUT/folder-before.txt"

XVFB_PID=""
APP_PID=""
cleanup() {
  [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null
  # Every Windows process of the prefix is one this test started.
  WINEPREFIX=$PREFIX "$WINESERVER" -k >/dev/null 2>&1 </dev/null
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$PREFIX"  # some 700 MB
}
trap cleanup EXIT

SECONDS=0
stamp() { echo "[${SECONDS}s] $*"; }

exec 3>"$OUT/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$OUT/xvfb.log" 2>&1 9>&- &
XVFB_PID=$!
exec 3>&-
for _ in $(seq 100); do
  [ -s "$OUT/display" ] && break
  sleep 0.1
done
[ -s "$OUT/display" ] || { echo "FAIL: Xvfb did not start"; cat "$OUT/xvfb.log"; exit 1; }
DISPLAY=":$(head -n1 "$OUT/display")"
export DISPLAY
stamp "Xvfb on $DISPLAY"

fail() {
  echo "FAIL: $*"
  import -window root "$OUT/failure.png" 2>/dev/null && echo "screen saved to $OUT/failure.png"
  echo "--- program output (without the DLL trace)"
  grep -v ':loaddll:' "$OUT/program.log" 2>/dev/null | tail -n 40
  exit 1
}

# A fresh prefix and a home of its own in the output folder: no settings from an earlier run,
# and Documents (where the save dialog starts) is $OUT/home/Documents, not the user's.
export DRAVELO_WINEPREFIX=$PREFIX DRAVELO_WINESERVER_SECONDS=5
export HOME=$OUT/home XDG_CONFIG_HOME=$OUT/home/.config XDG_DATA_HOME=$OUT/home/.local/share
unset XDG_DOCUMENTS_DIR WINEPATH DRAVELO_WINEPATH
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# A Czech Windows, as the program's users have (code page 1250, Czech dialogs), where it exists.
if locale -a 2>/dev/null | grep -qix 'cs_CZ\.utf-\?8'; then export LC_ALL=cs_CZ.UTF-8; else export LC_ALL=C.UTF-8; fi
"$RUNNER" --prepare </dev/null >"$OUT/prepare.log" 2>&1 9>&- || { cat "$OUT/prepare.log"; fail "the Wine prefix could not be made"; }
# Windows has Tahoma. This Wine does not load its own (fonts-wine) for programs, which would
# then be drawn in DejaVu Serif.
for f in /usr/share/wine/fonts/tahoma.ttf /usr/share/wine/fonts/tahomabd.ttf; do
  [ -f "$f" ] && cp "$f" "$PREFIX/drive_c/windows/Fonts/"
done
USERDIR=$(find "$PREFIX/drive_c/users" -mindepth 1 -maxdepth 1 ! -name Public | head -n1)
DOCUMENTS=$(readlink -f "$USERDIR/Documents")
case "$DOCUMENTS" in "$OUT"/*) ;; *) fail "the prefix's Documents is $DOCUMENTS, outside the output folder" ;; esac
stamp "Wine prefix made in $PREFIX ($LC_ALL); Documents is $DOCUMENTS"

# Waits for a visible window of the program other than those given; prints it.
wait_window() {
  local what=$1 seconds=$2 w k known
  shift 2
  for _ in $(seq $((seconds * 10))); do
    for w in $(xdotool search --onlyvisible --class dravelo.exe 2>/dev/null); do
      known=0
      for k in "$@"; do [ "$w" = "$k" ] && known=1; done
      [ $known = 0 ] && { echo "$w"; return 0; }
    done
    kill -0 "$APP_PID" 2>/dev/null || { echo "the program ended while waiting for the $what" >&2; return 1; }
    sleep 0.1
  done
  echo "no $what appeared within $seconds s" >&2
  return 1
}

# Waits until a window is no longer shown.
wait_gone() {
  for _ in $(seq 300); do
    xdotool search --onlyvisible --class dravelo.exe 2>/dev/null | grep -qx "$1" || return 0
    sleep 0.1
  done
  return 1
}

# There is no window manager: input goes to the window that holds the X focus.
type_into() {
  local window=$1; shift
  xdotool windowfocus "$window" && sleep 0.5 && "$@"
}

xdotool mousemove 0 0  # no tooltip under the pointer
(cd "$OUT/home" && WINEDEBUG=-all,+loaddll,err+module exec "$RUNNER" "$PROGRAM" "$APPDIR/ukazka.mdb") \
  </dev/null >"$OUT/program.log" 2>&1 9>&- &
APP_PID=$!

# The first start in a fresh prefix takes a while.
MAIN=""
for _ in $(seq 1200); do
  MAIN=$(xdotool search --onlyvisible --name "Dravelo MS Access do SQLite" 2>/dev/null | head -n1)
  [ -n "$MAIN" ] && break
  if ! kill -0 "$APP_PID" 2>/dev/null; then
    wait "$APP_PID"
    STATUS=$?
    APP_PID=""
    fail "the program ended with status $STATUS before showing its window"
  fi
  sleep 0.1
done
[ -n "$MAIN" ] || fail "the main window did not appear within 120 s"
stamp "main window up"
TITLE=$(xdotool getwindowname "$MAIN")
[ "$TITLE" = "$CAPTION" ] || fail "caption is '$TITLE'"
xprop -id "$MAIN" _NET_WM_ICON | grep -q '_NET_WM_ICON(CARDINAL) = ' || fail "the window has no icon"
sleep 2
eval "$(xdotool getwindowgeometry --shell "$MAIN")"
[ "$WIDTH" = 804 ] && [ "$HEIGHT" = 578 ] || fail "window is ${WIDTH}x$HEIGHT, not 804x578"
[ "$X" = $(((1280 - 804) / 2)) ] && [ "$Y" = $(((1024 - 578) / 2)) ] || fail "window at $X,$Y is not centred"
# The database named on the command line is open: no box.
BOX=$(wait_window "box" 1 "$MAIN" 2>/dev/null) && fail "a box appeared after start: '$(xdotool getwindowname "$BOX")'"

# Choose the first customer with the keyboard: Tab past the recent-files arrow to the list, arrow
# down on the closed list.
type_into "$MAIN" xdotool key Tab Tab
sleep 0.3
xdotool key Down
sleep 2
import -window "$MAIN" "$OUT/window.png" || import -window root "$OUT/window.png" || fail "no screenshot"
stamp "customer chosen; screenshot: $OUT/window.png"

# Save with the button's shortcut (&Uložit); Windows' save dialog: a bare name, Return.
type_into "$MAIN" xdotool key alt+u
SAVE=$(wait_window "save dialog" 60 "$MAIN") || fail "the save dialog did not appear"
NAME=$(xdotool getwindowname "$SAVE")
[ "$NAME" = "Uložit jako" ] || fail "the save dialog is titled '$NAME'"
stamp "save dialog '$NAME'"
type_into "$SAVE" xdotool key ctrl+a
xdotool type --delay 30 "zakaznik"
sleep 0.5
xdotool key Return
wait_gone "$SAVE" || fail "the save dialog did not close on Return"

# The completion box ends the run; confirm it with Return.
BOX=$(wait_window "completion box" 120 "$MAIN" "$SAVE") || fail "no completion box"
BOXNAME=$(xdotool getwindowname "$BOX")
[ "$BOXNAME" = "Dravelo" ] || fail "the box after saving is titled '$BOXNAME' (an error box?)"
stamp "completion box"
# Not the program's folder, where the sample is: the user's Documents; the dialog adds .sqlite.
TARGET=$DOCUMENTS/zakaznik.sqlite
[ -f "$TARGET" ] || fail "no file $TARGET (the save dialog did not start in Documents?)"
type_into "$BOX" xdotool key Return
wait_gone "$BOX" || fail "the completion box did not close"
kill -0 "$APP_PID" 2>/dev/null || fail "the program ended"
sleep 0.5
import -window "$MAIN" "$OUT/window-saved.png" || import -window root "$OUT/window-saved.png" || fail "no screenshot"
stamp "saved; screenshot after saving: $OUT/window-saved.png"

# Open again with Ctrl+O: Windows' open dialog starts in the program's folder, beside the sample,
# so the bare name is found there.
type_into "$MAIN" xdotool key ctrl+o
OPEN=$(wait_window "open dialog" 60 "$MAIN") || fail "the open dialog did not appear"
NAME=$(xdotool getwindowname "$OPEN")
case "$NAME" in "Vyberte soubor datab"*) ;; *) fail "open dialog titled '$NAME'" ;; esac
type_into "$OPEN" xdotool type --delay 30 "ukazka.mdb"
sleep 0.5
xdotool key Return
wait_gone "$OPEN" || fail "the open dialog did not close (the sample not found in its start folder?)"
BOX=$(wait_window "box" 2 "$MAIN" 2>/dev/null) && fail "a box appeared after opening: '$(xdotool getwindowname "$BOX")'"
kill -0 "$APP_PID" 2>/dev/null || fail "the program ended after opening from the dialog"
stamp "opened again from the open dialog"

# Alt+F4 closes the window and ends the program.
type_into "$MAIN" xdotool key alt+F4
for _ in $(seq 300); do
  kill -0 "$APP_PID" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$APP_PID" 2>/dev/null && fail "the program did not end after Alt+F4"
wait "$APP_PID"
STATUS=$?
APP_PID=""
[ "$STATUS" = 0 ] || fail "the program ended with status $STATUS"
stamp "closed with Alt+F4"

# Every DLL that is not Wine's own came from the program's folder (the runner names no other).
wine_escaped() {  # the path as Wine's trace prints it: \\ for \, \XXXX beyond ASCII
  local s=$1 out="" c i
  for ((i = 0; i < ${#s}; i++)); do
    c=${s:i:1}
    if [ "$c" = '\' ]; then out+='\\'
    elif [[ "$c" == [[:print:]] ]] && [ "$(printf '%d' "'$c")" -lt 128 ]; then out+=$c
    else out+=$(printf '\\%04x' "'$c"); fi
  done
  printf '%s' "$out"
}
WINDIR_APP="Z:${APPDIR//\//\\}\\"
ESCAPED=$(wine_escaped "$WINDIR_APP")
NATIVE=$(grep -a ':loaddll:.*: native' "$OUT/program.log" | sed 's/.*Loaded L"\(.*\)" at .*/\1/')
[ -n "$NATIVE" ] || fail "no DLL trace in the program's output"
while IFS= read -r dll; do
  [[ "$dll" == "$ESCAPED"* ]] || fail "$dll was loaded from outside the program's folder"
done <<<"$NATIVE"
for dll in Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll 'platforms\\qwindows.dll' 'styles\\qwindowsvistastyle.dll'; do
  grep -qxF "$ESCAPED$dll" <<<"$NATIVE" || fail "$dll was not loaded from the program's folder"
done

# The file holds the chosen customer: its settings rows, and its appliances in service with their
# measurements, as the source holds them (read with the zip's own dravelo-export.exe --dump).
q() { sqlite3 "$TARGET" "$1"; }
[ "$(q "SELECT Hodnota FROM nastaveni WHERE Klic='Verze'")" = "2026-06-22" ] || fail "no Verze row"
[ "$(q "SELECT count(*) FROM nastaveni")" = 12 ] || fail "not twelve settings rows"
[ "$(q "SELECT Hodnota FROM nastaveni WHERE Klic='Stat'")" = "Česká republika" ] || fail "Stat row"
CUSTOMER=$(q "SELECT Hodnota FROM nastaveni WHERE Klic='Nazev'")
ORPHANS=$(q "SELECT count(*) FROM mereni WHERE Spotrebic_id NOT IN (SELECT Id FROM spotrebice)")
[ "$ORPHANS" = 0 ] || fail "$ORPHANS measurements without their appliance"
for table in Zakaznik Spotrebic Mereni; do
  (cd "$OUT/home" && WINEDEBUG=-all timeout 120 "$RUNNER" "$APPDIR/dravelo-export.exe" "$APPDIR/ukazka.mdb" \
    --dump "$table") </dev/null >"$OUT/$table.jsonl" 2>"$OUT/$table.err" 9>&- ||
    fail "dravelo-export.exe --dump $table failed: $(head -c 300 "$OUT/$table.err")"
done
ID=$(jq -r --arg name "$CUSTOMER" 'select(.Firma == $name) | .Id' "$OUT/Zakaznik.jsonl")
[ -n "$ID" ] && [ "$(wc -l <<<"$ID")" = 1 ] || fail "customer '$CUSTOMER' is not one customer of the source"
jq -r --argjson id "$ID" 'select(.Zakaznik_id == $id and .DatumVyrazeni == null) | "\(.Id)\t\(.Nazev)"' \
  "$OUT/Spotrebic.jsonl" | sort -n >"$OUT/expected-appliances.txt"
EXPECTED_APPLIANCES=$(wc -l <"$OUT/expected-appliances.txt")
EXPECTED_MEASUREMENTS=$(jq -r '.Spotrebic_id' "$OUT/Mereni.jsonl" | grep -cxFf <(cut -f1 "$OUT/expected-appliances.txt"))
APPLIANCES=$(q "SELECT count(*) FROM spotrebice")
MEASUREMENTS=$(q "SELECT count(*) FROM mereni")
[ "$EXPECTED_APPLIANCES" -gt 0 ] || fail "the source holds no appliance of customer $ID"
[ "$APPLIANCES" = "$EXPECTED_APPLIANCES" ] || fail "$APPLIANCES appliances written, the source has $EXPECTED_APPLIANCES"
[ "$MEASUREMENTS" = "$EXPECTED_MEASUREMENTS" ] ||
  fail "$MEASUREMENTS measurements written, the source has $EXPECTED_MEASUREMENTS"
q "SELECT Nazev FROM spotrebice ORDER BY Id" | diff - <(cut -f2 "$OUT/expected-appliances.txt") >"$OUT/names.diff" ||
  fail "the appliances' names differ from the source: $(head -c 300 "$OUT/names.diff")"
stamp "written: $APPLIANCES appliances, $MEASUREMENTS measurements, customer $ID '$CUSTOMER', as in the source"

# The settings are in the user's registry key, not in a file: as Windows' reg.exe reads them.
(cd "$OUT/home" && WINEDEBUG=-all timeout 120 "$RUNNER" reg.exe query 'HKCU\Software\Dravelo' /s) \
  </dev/null >"$OUT/registry.txt" 2>&1 9>&- || fail "reg.exe found no key HKCU\Software\Dravelo: $(head -c 300 "$OUT/registry.txt")"
LC_ALL=C grep -a -i 'databases.*ukazka\.mdb' "$OUT/registry.txt" >/dev/null ||
  fail "the recent databases in the registry do not name ukazka.mdb: $(head -c 400 "$OUT/registry.txt")"

folder_state >"$OUT/folder-after.txt"
diff "$OUT/folder-before.txt" "$OUT/folder-after.txt" >"$OUT/folder.diff" ||
  fail "the program's folder changed: $(head -c 400 "$OUT/folder.diff")"
stamp "settings in the registry; the program's folder unchanged"
echo "PASS"
