#!/usr/bin/env bash
# Builds the Debian package from the build tree, unpacks it into a temporary folder, checks the
# files a desktop and Debian expect and runs the packaged dravelo-export on the packaged sample
# database.
#
#   package_test.sh <build folder> <work folder> <version, YYYY.MM.DD>
set -u
BUILD=$1
WORK=$2
VERSION=$3

fail() { echo "FAIL: $*"; exit 1; }

rm -rf "$WORK"
mkdir -p "$WORK/out" "$WORK/root" "$WORK/run"
cpack --config "$BUILD/CPackConfig.cmake" -B "$WORK/out" >"$WORK/cpack.log" 2>&1 || { cat "$WORK/cpack.log"; fail "cpack failed"; }
DEB=$(ls "$WORK"/out/dravelo_*.deb 2>/dev/null | head -n1)
[ -n "$DEB" ] || fail "no dravelo_*.deb in $WORK/out"
echo "package: $(basename "$DEB")"
NAME=dravelo_${VERSION}_$(dpkg --print-architecture).deb
[ "$(basename "$DEB")" = "$NAME" ] || fail "the package is not $NAME"
[ "$(dpkg-deb -f "$DEB" Version)" = "$VERSION" ] || fail "the package's Version is $(dpkg-deb -f "$DEB" Version)"

# Depends names the runtime packages.
DEPENDS=$(dpkg-deb -f "$DEB" Depends)
echo "Depends: $DEPENDS"
for p in libqt6widgets6 libsqlite3-0 fonts-wine qt6-translations-l10n qt6-qpa-plugins libqt6svg6; do
  grep -Eq "(^|, )$p( |,|$)" <<<"$DEPENDS" || fail "Depends does not name $p"
done
# Each once: what dpkg-shlibdeps finds is not written by hand as well.
TWICE=$(tr ',|' '\n\n' <<<"$DEPENDS" | sed -E 's/^ +//; s/[ (:].*//' | sort | uniq -d)
[ -z "$TWICE" ] || fail "Depends names more than once: $TWICE"

dpkg-deb -x "$DEB" "$WORK/root" || fail "the package does not unpack"
R="$WORK/root/usr"
for f in bin/dravelo bin/dravelo-export share/applications/cz.dravelo.Dravelo.desktop \
         share/metainfo/cz.dravelo.Dravelo.metainfo.xml share/icons/hicolor/scalable/apps/dravelo.svg \
         share/man/man1/dravelo-export.1.gz share/dravelo/ukazka.mdb share/mime/packages/cz.dravelo.Dravelo.xml \
         share/doc/dravelo/copyright share/doc/dravelo/changelog.gz; do
  [ -f "$R/$f" ] || fail "the package lacks /usr/$f"
done
desktop-file-validate "$R/share/applications/cz.dravelo.Dravelo.desktop" || fail "packaged desktop entry"
grep -qx 'Exec=dravelo %f' "$R/share/applications/cz.dravelo.Dravelo.desktop" || fail "Exec line"
appstreamcli validate --no-net "$R/share/metainfo/cz.dravelo.Dravelo.metainfo.xml" >/dev/null || fail "packaged metainfo"
[ ! -e "$R/share/man/man1/dravelo-export.1" ] || fail "the manual page is also uncompressed"
gzip -t "$R/share/man/man1/dravelo-export.1.gz" "$R/share/doc/dravelo/changelog.gz" || fail "a .gz is no gzip file"
zcat "$R/share/man/man1/dravelo-export.1.gz" | grep -q '^\.TH DRAVELO-EXPORT 1' || fail "the manual page's header"
# The manual page and the metainfo are the ones filled in with the version.
zcat "$R/share/man/man1/dravelo-export.1.gz" | cmp -s - "$BUILD/packaging/dravelo-export.1" ||
  fail "the packaged manual page is not $BUILD/packaging/dravelo-export.1"
cmp -s "$R/share/metainfo/cz.dravelo.Dravelo.metainfo.xml" "$BUILD/packaging/cz.dravelo.Dravelo.metainfo.xml" ||
  fail "the packaged metainfo is not $BUILD/packaging/cz.dravelo.Dravelo.metainfo.xml"

# The licence: the machine-readable copyright file says MIT (Expat) and names what the package uses.
C="$R/share/doc/dravelo/copyright"
head -n1 "$C" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' || fail "copyright Format"
grep -qx 'License: Expat' "$C" || fail "copyright does not say MIT (Expat)"
for l in 'LGPL-3 or GPL-2' 'public domain' 'LGPL-2.1+'; do
  grep -qF "$l" "$C" || fail "copyright does not name $l"
done
grep -qx '  <project_license>MIT</project_license>' "$R/share/metainfo/cz.dravelo.Dravelo.metainfo.xml" || fail "metainfo licence"

# The MIME entry, merged with the system's database: .accdb and .mdb are the type the desktop
# entry opens.
M="$WORK/mime"
mkdir -p "$M/packages"
cp /usr/share/mime/packages/freedesktop.org.xml "$R/share/mime/packages/cz.dravelo.Dravelo.xml" "$M/packages/"
update-mime-database "$M" >/dev/null || fail "update-mime-database on the packaged MIME entry"
for g in accdb mdb; do
  TYPE=$(awk -F: -v g="*.$g" '$3 == g { print $2; exit }' "$M/globs2")
  [ -n "$TYPE" ] || fail "no MIME type for *.$g"
  grep -q "^MimeType=.*$TYPE;" "$R/share/applications/cz.dravelo.Dravelo.desktop" || fail "the desktop entry does not open $TYPE (*.$g)"
done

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
