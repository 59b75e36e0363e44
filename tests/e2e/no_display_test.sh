#!/bin/sh
# The real program started where it finds no display: a message in the user's language (Czech,
# or English) naming what is missing and what to do instead, and a failure status, not Qt's abort (134).
#
#   no_display_test.sh <path of bin/dravelo>
set -u
PROGRAM=$1
failed=0

# expect NAME TEXT [VAR=VALUE ...]: runs the program with no display variables but those given.
expect() {
  name=$1 text=$2
  shift 2
  output=$(env -u DISPLAY -u WAYLAND_DISPLAY -u WAYLAND_SOCKET -u QT_QPA_PLATFORM XDG_SESSION_TYPE=tty "$@" \
    timeout 30 "$PROGRAM" 2>&1 </dev/null)
  status=$?
  problem=""
  if [ "$status" -eq 0 ] || [ "$status" -ge 124 ]; then
    problem="exit status $status, expected a failure status below 124"
  elif ! printf '%s\n' "$output" | grep -qF "$text" || ! printf '%s\n' "$output" | grep -qF "dravelo-export"; then
    problem="no \"$text\" with the advice to use dravelo-export"
  fi
  if [ -n "$problem" ]; then
    printf '%s\n' "FAIL: $name: $problem" "--- output" "$output"
    failed=1
  else
    echo "ok: $name (status $status)"
  fi
}

expect "no display at all" "Nebyl nalezen žádný displej"
expect "wayland chosen without WAYLAND_DISPLAY" "proměnná WAYLAND_DISPLAY" QT_QPA_PLATFORM=wayland DISPLAY=:0
# A display no server listens on: the xcb plugin itself fails to start.
display=65533
while [ -e /tmp/.X11-unix/X$display ]; do display=$((display - 1)); done
expect "a display without a server" "Okno nelze otevřít" DISPLAY=:$display
# An English user reads it in English; the C locale is Czech.
expect "no display, in English" "No display was found, the window cannot be opened (the variable DISPLAY or" LANGUAGE=en
expect "a display without a server, in English" "Qt could not start the display :$display" LANGUAGE=en_GB:cs DISPLAY=:$display
expect "no display, C locale" "Nebyl nalezen žádný displej" LANGUAGE= LC_ALL= LC_MESSAGES= LANG=C
exit $failed
