#!/usr/bin/env bash
# The options the manual page describes are the options --help shows, short forms included.
#
#   options_test.sh <dravelo-export> <dravelo-export.1>
set -u
HELP=$("$1" --help) || { echo "FAIL: --help"; exit 1; }
# Options in the manual page's VOLBY section, with the roff escapes of '-' undone.
MAN=$(sed -n '/^\.SH VOLBY/,/^\.SH /p' "$2" | sed 's/\\-/-/g')
options() { grep -oE '(^|[ ,])--?[a-z]+' | tr -d ' ,' | sort -u; }
if ! diff <(options <<<"$MAN") <(options <<<"$HELP"); then
  echo "FAIL: the manual page (<) and --help (>) list different options"
  exit 1
fi
# Paired forms (".BR -q , --quiet") are shown paired by --help too.
while read -r pair; do
  grep -qF -- "$pair" <<<"$HELP" || { echo "FAIL: --help lacks '$pair'"; exit 1; }
done < <(grep -E '^\.BR -[a-z] ", " --' <<<"$MAN" | sed -E 's/^\.BR (-[a-z]) ", " (--[a-z]+).*/\1, \2/')
echo "PASS"
