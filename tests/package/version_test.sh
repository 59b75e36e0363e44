#!/usr/bin/env bash
# The version is written once, in the project() line of CMakeLists.txt: the generated header, the
# tool, the manual page and the AppStream metadata carry it, the changelog and README name the
# same, and no file of src/ or packaging/ writes it out.
#
#   version_test.sh <source folder> <build folder> <version, YYYY.MM.DD> <dravelo-export>
set -u
SRC=$1
BUILD=$2
DOTTED=$3
TOOL=$4

fail() { echo "FAIL: $*"; exit 1; }

[[ $DOTTED =~ ^[0-9]{4}\.[0-9]{2}\.[0-9]{2}$ ]] || fail "the version '$DOTTED' is no YYYY.MM.DD"
DASHED=${DOTTED//./-}

# The only line of CMakeLists.txt that writes the version.
mapfile -t lines < <(grep -nF -e "$DOTTED" -e "$DASHED" "$SRC/CMakeLists.txt")
[ "${#lines[@]}" = 1 ] && [[ ${lines[0]} =~ ^[0-9]+:project\(Dravelo\ VERSION\ $DOTTED[\ \)] ]] ||
  fail "CMakeLists.txt writes the version elsewhere than project(): ${lines[*]}"

H="$BUILD/generated/DraveloVersion.h"
grep -qx "#define DRAVELO_VERSION \"$DOTTED\"" "$H" || fail "$H lacks DRAVELO_VERSION \"$DOTTED\""
grep -qx "#define DRAVELO_VERSION_DASHED \"$DASHED\"" "$H" || fail "$H lacks DRAVELO_VERSION_DASHED \"$DASHED\""

OUT=$("$TOOL" --version) || fail "$TOOL --version"
[ "$OUT" = "dravelo-export $DASHED" ] || fail "--version says '$OUT'"

P="$BUILD/packaging"
grep -q "^\.TH DRAVELO-EXPORT 1 \"$DASHED\" \"Dravelo $DASHED\" " "$P/dravelo-export.1" ||
  fail "the manual page's .TH: $(grep '^\.TH' "$P/dravelo-export.1")"
grep -qx "    <release version=\"$DOTTED\" date=\"$DASHED\"/>" "$P/cz.dravelo.Dravelo.metainfo.xml" ||
  fail "the metainfo release: $(grep '<release ' "$P/cz.dravelo.Dravelo.metainfo.xml")"

# The changelog's newest entry is this version, of this date.
CL="$SRC/packaging/changelog"
head -n1 "$CL" | grep -q "^dravelo ($DOTTED) " || fail "the changelog begins with '$(head -n1 "$CL")'"
TRAILER=$(grep -m1 '^ -- ' "$CL" | sed -E 's/^ -- .*>  //')
# The day as written, whatever the time zone ("Mon, 22 Jun 2026 12:00:00 +0200").
DAY=$(awk '{ print $2, $3, $4 }' <<<"$TRAILER")
[ "$(date -d "$DAY" +%F 2>/dev/null)" = "$DASHED" ] || fail "the changelog's newest entry is of '$TRAILER'"

# README names the packages by their file names.
README="$SRC/README.md"
for pattern in 'dravelo_[0-9.]+_amd64\.deb' 'dravelo-[0-9.]+-windows-x64(-setup\.exe|\.zip)'; do
  names=$(grep -oE "$pattern" "$README" | sort -u)
  [ -n "$names" ] || fail "README names no file like $pattern"
  while read -r name; do
    [[ $name == *"_${DOTTED}_"* || $name == *"-${DOTTED}-"* ]] || fail "README names $name, not version $DOTTED"
  done <<<"$names"
done

# Nothing else of the program or its packaging writes the version out.
if grep -rnF -e "$DOTTED" -e "$DASHED" "$SRC/src" "$SRC/packaging" | grep -v "^$SRC/packaging/changelog:"; then
  fail "the lines above write the version out; take it from DraveloVersion.h or CMake's PROJECT_VERSION"
fi
echo "PASS"
