#!/usr/bin/env bash
# The manual page gives troff no cause for a warning in the C locale: its Czech letters are groff
# escapes, with the plain letter where the terminal has no such glyph. In a Czech UTF-8 terminal
# it reads in Czech, and whatis gets its line.
#
#   manpage_test.sh <dravelo-export.1> <version as the page shows it, YYYY-MM-DD>
set -u
PAGE=$1
VERSION=$2

fail() { echo "FAIL: $*"; exit 1; }

for tool in groff:groff-base man:man-db lexgrog:man-db; do
  command -v "${tool%%:*}" >/dev/null || fail "${tool%%:*} is missing (Debian package ${tool#*:})"
done
locale -a 2>/dev/null | grep -qix 'cs_CZ\.utf-\?8' || fail "the locale cs_CZ.UTF-8 is missing (scripts/install-deps makes it)"
[ -f "$PAGE" ] || fail "no manual page $PAGE"

# troff reads bytes outside ASCII as invalid input in the C locale.
if LC_ALL=C grep -nP '[^\x00-\x7F]' "$PAGE"; then
  fail "the lines above hold characters outside ASCII; write them as groff escapes (\\[u0159], \\('a)"
fi

# Every warning, on the terminals man picks by locale and with groff alone.
quiet() {
  local what=$1 err rc
  shift
  err=$("$@" 2>&1 >/dev/null)
  rc=$?
  [ "$rc" = 0 ] || fail "$what exited with $rc: $err"
  [ -z "$err" ] || fail "$what warns:"$'\n'"$err"
}
for device in utf8 ascii latin1; do
  quiet "groff -T$device in the C locale" env LC_ALL=C groff -man -ww -T"$device" "$PAGE"
done
quiet "man in the C locale" env LC_ALL=C man --warnings=w -l "$PAGE"
quiet "man in cs_CZ.UTF-8" env LC_ALL=cs_CZ.UTF-8 man --warnings=w -l "$PAGE"

# Wide enough that no paragraph breaks inside the phrases looked for.
CS=$(LC_ALL=cs_CZ.UTF-8 MANWIDTH=250 man -l "$PAGE") || fail "man in cs_CZ.UTF-8"
# Between them every Czech letter of the page.
for phrase in 'Uživatelské příkazy' 'JMÉNO' 'POUŽITÍ' 'CO EXPORT ZARUČUJE' 'NÁVRATOVÝ KÓD' 'PŘÍKLADY' \
              'VIZ TAKÉ' 'Zdrojovou databázi jen čte.' '0 úspěch' 'provádí tentýž export' 'všech zákazníků' \
              "Dravelo $VERSION"; do
  grep -qF -- "$phrase" <<<"$CS" || fail "the page in cs_CZ.UTF-8 lacks '$phrase':"$'\n'"$CS"
done
# A terminal without the letters shows them plain rather than dropping them.
C=$(LC_ALL=C MANWIDTH=250 man -l "$PAGE") || fail "man in the C locale"
for phrase in 'Uzivatelske prikazy' 'NAVRATOVY KOD' 'Zdrojovou databazi jen cte.' 'vsech zakazniku'; do
  grep -qF -- "$phrase" <<<"$C" || fail "the page in the C locale lacks '$phrase':"$'\n'"$C"
done

grep -qx "\.TH DRAVELO-EXPORT 1 \"$VERSION\" \"Dravelo $VERSION\" .*" "$PAGE" || fail "the .TH line does not carry $VERSION"

# mandb reads the NAME section (in Czech JMÉNO) with lexgrog.
WHATIS=$(LC_ALL=C.UTF-8 lexgrog "$PAGE") || fail "lexgrog does not find the page's NAME section"
[ "$WHATIS" = "$PAGE: \"dravelo-export - export zákazníka z databáze MS Access do souboru SQLite\"" ] ||
  fail "whatis line: $WHATIS"
echo "PASS"
