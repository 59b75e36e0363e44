#!/usr/bin/env bash
# The stale-names check on small checkouts: a comment that names what the code no longer has is
# listed, with the spelling the code has where there is one; names the code has (in code or in a
# string), outside names (Qt's, files') and plain prose are not. Then the real checkout's folders
# whose comments are already clean stay so.
set -euo pipefail
CHECK=$1
ROOT=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A checkout of one source file: a function keepRow, a column named in a string, and `$1` as
# the comment above them.
make_tree() {
  rm -rf "$work/tree"
  mkdir -p "$work/tree/src"
  git -C "$work/tree" init -q
  {
    echo "$1"
    echo '#include <QTableView>'
    echo 'void keepRow() { read("KodRFID"); }'
    echo 'void execute() {}'
  } >"$work/tree/src/Rows.cpp"
  echo '#pragma once' >"$work/tree/src/Rows.h"
  git -C "$work/tree" add -A
}

expect() {  # what, the comment, the output expected ("" for none)
  local what=$1 comment=$2 want=$3 got status=0
  make_tree "$comment"
  got=$("$CHECK" --root "$work/tree" src) || status=$?
  if [[ $got != "$want" ]] || { [[ -z $want ]] && ((status != 0)); } || { [[ -n $want ]] && ((status != 1)); }; then
    echo "FAILED: $what: expected '$want', got '$got' (exit $status)"
    exit 1
  fi
  echo "ok: $what"
}

expect "a name in backticks the code lost" '// Calls `flushRows` first.' 'src/Rows.cpp:1: flushRows'
expect "an old PascalCase name of a function" '// Each row counts once KeepRow is called.' \
  'src/Rows.cpp:1: KeepRow -> keepRow'
expect "a capitalised word where the code has it in camelCase" '// The statement of one Execute.' \
  'src/Rows.cpp:1: Execute -> execute'
expect "a call of a removed function in a block comment" $'/* Before the first\n   setYield(hook). */' \
  'src/Rows.cpp:2: setYield'
expect "today's names" '// `keepRow` and execute() as they are.' ''
expect "a column the code names in a string" '// Reads KodRFID.' ''
expect "Qt's names and a file's" '// A QTableView over Rows.h, as in MainWindow.h.' ''
expect "a capitalised word at a sentence's start" '// Execute it. Prose, not a name.' ''

# The folders whose comments are clean now: what the code renames, their comments follow.
if ! "$CHECK" --root "$ROOT" tests scripts src/core/common src/core/platform src/core/access src/app; then
  echo "FAILED: comments above name what the code no longer has (scripts/stale-names)"
  exit 1
fi
echo "ok: the checkout's clean folders"
