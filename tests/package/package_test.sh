#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package and the install as a packager sees them: cpack builds the two packages,
# their control data and contents are checked with dpkg-deb, the program package is unpacked
# into a scratch root where the validators run and the installed program starts under Xvfb once,
# and an install by cmake --install is removed again by its manifest.
#
# Usage: package_test.sh BUILD_DIR SOURCE_DIR PNG_STATS
set -uo pipefail
BUILD="$(cd "$1" && pwd)"
SRC="$(cd "$2" && pwd)"
PNG_STATS="$3"
if [ ! -f "$BUILD/bundle/data/nurvel_assets/assets/db/nurvel.sqlite" ] || [ ! -f "$BUILD/CPackConfig.cmake" ]; then
  echo "SKIP: the database asset or the package configuration has not been built"
  exit 77
fi
for tool in cpack dpkg-deb desktop-file-validate appstreamcli readelf; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (bash scripts/setup.sh installs it)"; exit 1; }
done

TMP="$(mktemp -d)"
trap 'rm -rf "$TMP"' EXIT
passed=0
failed=0
ok() { passed=$((passed + 1)); }
bad() { failed=$((failed + 1)); echo "FAIL: $*"; }
check() {  # check NAME COMMAND...
  local name="$1"
  shift
  if "$@"; then ok; else bad "$name"; fi
}

# ---- the packages ------------------------------------------------------------------------------
if ! (cd "$BUILD" && cpack --config CPackConfig.cmake -B "$TMP/out") >"$TMP/cpack.log" 2>&1; then
  tail -30 "$TMP/cpack.log"
  echo "FAIL: cpack could not build the packages"
  exit 1
fi
DEB="$(ls "$TMP"/out/sarvel-hadith_*.deb 2>/dev/null | head -1)"
DBG="$(ls "$TMP"/out/sarvel-hadith-dbg_*.deb 2>/dev/null | head -1)"
[ -n "$DEB" ] || { ls "$TMP/out"; echo "FAIL: no sarvel-hadith package"; exit 1; }
check "a debug package beside it" [ -n "$DBG" ]

field() { dpkg-deb -f "$1" "$2"; }
check "package name" [ "$(field "$DEB" Package)" = sarvel-hadith ]
check "architecture" [ "$(field "$DEB" Architecture)" = "$(dpkg --print-architecture)" ]
depends="$(field "$DEB" Depends)"
for dep in fonts-hosny-amiri libgtkmm-3.0-1v5 libsqlite3-0 libc6 libstdc++6; do
  grep -q "\b$dep\b" <<<"$depends" && ok || bad "Depends lacks $dep: $depends"
done
grep -q "sarvel\|nurvel" <<<"$depends" && bad "Depends names our own libraries: $depends" || ok
check "debug package depends on the same version" \
  [ "$(field "$DBG" Depends)" = "sarvel-hadith (= $(field "$DEB" Version))" ]

dpkg-deb -c "$DEB" | awk '{ print $6 }' | sed 's|^\./|/|; s| ->.*||' >"$TMP/contents"
for f in /usr/bin/sarvel-hadith /usr/bin/nurvel-query \
         /usr/lib/sarvel-hadith/nurvel_runner /usr/lib/sarvel-hadith/nurvel-query \
         /usr/lib/sarvel-hadith/lib/libnurvel_app.so /usr/lib/sarvel-hadith/lib/libnurvel_engine.so \
         /usr/lib/sarvel-hadith/lib/libnurvel_sqlite_plugin.so /usr/lib/sarvel-hadith/lib/libnurvel_url_opener_plugin.so \
         /usr/share/sarvel-hadith/assets/db/nurvel.sqlite /usr/share/sarvel-hadith/assets/catalog/nurvel_books_catalog.json \
         /usr/share/applications/org.sarvel.hadith.desktop /usr/share/metainfo/org.sarvel.hadith.metainfo.xml \
         /usr/share/icons/hicolor/scalable/apps/org.sarvel.hadith.svg /usr/share/icons/hicolor/48x48/apps/org.sarvel.hadith.png \
         /usr/share/icons/hicolor/512x512/apps/org.sarvel.hadith.png /usr/share/man/man1/nurvel-query.1.gz \
         /usr/share/man/man1/sarvel-hadith.1.gz /usr/share/doc/sarvel-hadith/copyright; do
  grep -qx "$f" "$TMP/contents" && ok || bad "the package lacks $f"
done
grep -E '\.debug$|/fonts/|\.ttf$' "$TMP/contents" && bad "the program package carries debug info or fonts" || ok
grep -vE '^/usr/' "$TMP/contents" | grep -vx '/' && bad "files outside /usr" || ok
dpkg-deb -c "$DBG" >"$TMP/dbg-contents"
grep -q '/usr/lib/sarvel-hadith/lib/.debug/libnurvel_app.so.debug' "$TMP/dbg-contents" && ok ||
  bad "the debug package lacks libnurvel_app.so.debug"

# ---- unpacked into a scratch root --------------------------------------------------------------
ROOT="$TMP/root"
dpkg-deb -x "$DEB" "$ROOT" && dpkg-deb -x "$DBG" "$TMP/dbgroot" || { echo "FAIL: dpkg-deb -x"; exit 1; }
APP="$ROOT/usr/lib/sarvel-hadith"
for f in "$APP/nurvel_runner" "$APP/nurvel-query" "$APP"/lib/*.so; do
  name="${f#"$ROOT"}"
  readelf -S "$f" | grep -q '\.debug_info' && bad "$name is not stripped" || ok
  readelf -d "$f" | grep -E 'RUNPATH|RPATH' | grep -q "$BUILD" && bad "$name still searches the build tree" || ok
  # The debug file belongs to this very build of the file.
  debug="$TMP/dbgroot$(dirname "$name")/.debug/$(basename "$name").debug"
  id() { readelf -n "$1" 2>/dev/null | awk '/Build ID/ { print $3 }'; }
  [ -n "$(id "$f")" ] && [ "$(id "$f")" = "$(id "$debug")" ] && ok || bad "$name: no matching debug file"
done
check "bin/sarvel-hadith leads to the runner" [ "$(readlink "$ROOT/usr/bin/sarvel-hadith")" = ../lib/sarvel-hadith/nurvel_runner ]
desktop-file-validate "$ROOT/usr/share/applications/org.sarvel.hadith.desktop" && ok || bad "desktop-file-validate"
for key in 'Name\[ar\]' 'Comment\[ar\]' 'Keywords\[ar\]' 'Icon=org.sarvel.hadith$' 'Exec=sarvel-hadith$'; do
  grep -q "^$key" "$ROOT/usr/share/applications/org.sarvel.hadith.desktop" && ok || bad "desktop entry lacks $key"
done
appstreamcli validate --no-net "$ROOT/usr/share/metainfo/org.sarvel.hadith.metainfo.xml" >"$TMP/appstream.log" 2>&1 && ok ||
  { cat "$TMP/appstream.log"; bad "appstreamcli validate"; }
grep -q 'xml:lang="ar"' "$ROOT/usr/share/metainfo/org.sarvel.hadith.metainfo.xml" && ok || bad "metainfo has no Arabic"
head -c 256 "$ROOT/usr/share/icons/hicolor/scalable/apps/org.sarvel.hadith.svg" | grep -q '<svg' && ok || bad "the scalable icon is no SVG"
zcat "$ROOT/usr/share/man/man1/nurvel-query.1.gz" | grep -q '^\.TH NURVEL-QUERY 1' && ok || bad "nurvel-query man page"
if command -v man >/dev/null; then
  MANWIDTH=80 man -l "$ROOT/usr/share/man/man1/nurvel-query.1.gz" 2>"$TMP/man.err" | grep -q "search-hadiths" && ok ||
    { cat "$TMP/man.err"; bad "the nurvel-query man page does not render"; }
fi

# The installed tools, started through their links from elsewhere, find everything.
DB="$ROOT/usr/share/sarvel-hadith/assets/db/nurvel.sqlite"
(cd "$TMP" && "$ROOT/usr/bin/nurvel-query" --db "$DB" collections) >"$TMP/collections" 2>&1 &&
  grep -q '"titleAr":"صحيح البخاري"' "$TMP/collections" && ok || { head -3 "$TMP/collections"; bad "installed nurvel-query"; }

SHOT="$TMP/installed.png"
if (cd "$TMP" && XDG_DATA_DIRS="$ROOT/usr/share:/usr/share" \
      bash "$SRC/scripts/screenshot.sh" -P -b "$APP" -o "$SHOT" -q 1 -S 60) >"$TMP/shot.log" 2>&1; then
  read -r _ _ dark colours _ _ < <("$PNG_STATS" "$SHOT")
  awk -v d="$dark" 'BEGIN { exit !(d < 0.5) }' && [ "$colours" -ge 64 ] && ok ||
    bad "the installed program shows a black window (dark share $dark, $colours colours)"
else
  cat "$TMP/shot.log"
  bad "the installed program did not show its window"
fi

# ---- install and uninstall by the manifest -----------------------------------------------------
STAGE="$TMP/stage"
if DESTDIR="$STAGE" cmake --install "$BUILD" --prefix /opt/sarvel >"$TMP/install.log" 2>&1; then
  check "the manifest lists the bin/ links" grep -qx /opt/sarvel/bin/sarvel-hadith "$BUILD/install_manifest.txt"
  check "the manifest lists the desktop entry" grep -qx /opt/sarvel/share/applications/org.sarvel.hadith.desktop "$BUILD/install_manifest.txt"
  check "the data under share/" [ -f "$STAGE/opt/sarvel/share/sarvel-hadith/assets/db/nurvel.sqlite" ]
  sed "s|^|$STAGE|" "$BUILD/install_manifest.txt" | xargs -d '\n' rm -f
  left="$(find "$STAGE" ! -type d)"
  [ -z "$left" ] && ok || bad "files left after removing the manifest's: $left"
else
  cat "$TMP/install.log"
  bad "cmake --install failed"
fi

echo "package: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
