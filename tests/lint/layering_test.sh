#!/usr/bin/env bash
# The layering check on small trees: a tree whose includes point down passes; an include that
# points up, one that points sideways, Qt in the core and the two front ends using each other fail.
set -euo pipefail
CHECK=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

make_tree() {
  rm -rf "$work/src"
  mkdir -p "$work/src/core/"{platform,common,access,sqlite,source,export} "$work/src/"{ui,cli,app}
  for f in platform/Files common/Text access/Reader sqlite/Database source/Query export/Run; do
    echo '#pragma once' >"$work/src/core/$f.h"
  done
  echo '#include "platform/Files.h"' >"$work/src/core/common/Text.h"
  printf '#ifdef _WIN32\n#endif\n' >"$work/src/core/platform/Files.h"
  echo '#include "common/Text.h"' >"$work/src/core/access/Reader.cpp"
  printf '#include "access/Reader.h"\n#include "Query.h"\n' >"$work/src/core/source/Query.cpp"
  printf '#include "source/Query.h"\n#include "sqlite/Database.h"\n' >"$work/src/core/export/Run.cpp"
  printf '#include <QWidget>\n#include "export/Run.h"\n' >"$work/src/ui/Window.h"
  echo '#include "export/Run.h"' >"$work/src/cli/main.cpp"
  echo '#include "Window.h"' >"$work/src/app/main.cpp"
}

expect() {  # pass|fail, what, then a change to the tree
  local want=$1 what=$2
  shift 2
  make_tree
  "$@"
  if "$CHECK" "$work" 2>"$work/err"; then got=pass; else got=fail; fi
  if [[ $got != "$want" ]]; then
    echo "FAILED: $what: expected $want, got $got"; cat "$work/err"; exit 1
  fi
  echo "ok: $what"
}

nothing() { :; }
append() { echo "$2" >>"$work/src/$1"; }

expect pass "includes that point down" nothing
expect fail "access includes export (up)" append core/access/Reader.cpp '#include "export/Run.h"'
expect fail "access includes sqlite (sideways)" append core/access/Reader.cpp '#include "sqlite/Database.h"'
expect fail "common includes source (up)" append core/common/Text.h '#include "source/Query.h"'
expect fail "platform includes common (up)" append core/platform/Files.h '#include "common/Text.h"'
expect fail "a core file outside platform asks for the system" append core/source/Query.cpp '#if defined(_WIN32)'
expect fail "the core includes Qt" append core/export/Run.cpp '#include <QString>'
expect fail "cli includes the window" append cli/main.cpp '#include "Window.h"'
expect fail "an include of nothing in src" append core/export/Run.cpp '#include "nowhere/Missing.h"'
