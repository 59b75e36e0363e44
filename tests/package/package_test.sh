#!/usr/bin/env bash
# Builds the Debian package from the build tree, unpacks it into a temporary folder and runs the
# packaged dravelo-export on the packaged sample database.
#
#   package_test.sh <build folder> <work folder>
set -u
BUILD=$1
WORK=$2

fail() { echo "FAIL: $*"; exit 1; }

rm -rf "$WORK"
mkdir -p "$WORK/out" "$WORK/root" "$WORK/run"
cpack --config "$BUILD/CPackConfig.cmake" -B "$WORK/out" >"$WORK/cpack.log" 2>&1 || { cat "$WORK/cpack.log"; fail "cpack failed"; }
DEB=$(ls "$WORK"/out/dravelo_*.deb 2>/dev/null | head -n1)
[ -n "$DEB" ] || fail "no dravelo_*.deb in $WORK/out"
echo "package: $(basename "$DEB")"

# Depends names the runtime packages.
DEPENDS=$(dpkg-deb -f "$DEB" Depends)
echo "Depends: $DEPENDS"
for p in libqt6widgets6 libsqlite3-0 fonts-wine qt6-translations-l10n qt6-qpa-plugins; do
  grep -Eq "(^|, )$p( |,|$)" <<<"$DEPENDS" || fail "Depends does not name $p"
done

dpkg-deb -x "$DEB" "$WORK/root" || fail "the package does not unpack"
R="$WORK/root/usr"
for f in bin/dravelo bin/dravelo-export share/applications/cz.dravelo.Dravelo.desktop \
         share/metainfo/cz.dravelo.Dravelo.metainfo.xml share/icons/hicolor/scalable/apps/dravelo.svg \
         share/man/man1/dravelo-export.1 share/dravelo/ukazka.mdb; do
  [ -f "$R/$f" ] || fail "the package lacks /usr/$f"
done
desktop-file-validate "$R/share/applications/cz.dravelo.Dravelo.desktop" || fail "packaged desktop entry"
grep -qx 'Exec=dravelo %f' "$R/share/applications/cz.dravelo.Dravelo.desktop" || fail "Exec line"

# The packaged tool on the packaged sample, from a folder of its own.
cd "$WORK/run" || fail "no work folder"
LIST=$("$R/bin/dravelo-export" "$R/share/dravelo/ukazka.mdb") || fail "listing the customers failed"
[ "$(wc -l <<<"$LIST")" = 6 ] || fail "expected 6 customers, got: $LIST"
"$R/bin/dravelo-export" --quiet "$R/share/dravelo/ukazka.mdb" 1 zakaznik.sqlite || fail "the export failed"
q() { sqlite3 zakaznik.sqlite "$1"; }
APPLIANCES=$(q "SELECT count(*) FROM spotrebice")
MEASUREMENTS=$(q "SELECT count(*) FROM mereni")
[ "$APPLIANCES" -gt 0 ] && [ "$MEASUREMENTS" -gt 0 ] || fail "exported $APPLIANCES appliances, $MEASUREMENTS measurements"
# The sums of the sample's measurements have values.
EMPTY=$(q "SELECT count(*) FROM mereni WHERE IzOdpor IS NULL OR IzOdpor = ''")
[ "$EMPTY" -lt "$MEASUREMENTS" ] || fail "every IzOdpor is empty"
echo "exported $APPLIANCES appliances, $MEASUREMENTS measurements ($EMPTY without IzOdpor)"
echo "PASS"
