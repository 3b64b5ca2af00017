#!/usr/bin/env bash
# Installs the build into a staging directory (DESTDIR) and checks the installed layout: the
# bundle under lib/sarvel-hadith, the link in bin/, the desktop entry and the icon; that no
# binary still points into the build tree; and that the installed program starts and draws.
#
# Usage: install_test.sh BUILD_DIR PNG_STATS SCREENSHOT_SCRIPT
set -uo pipefail
BUILD="$1"
PNG_STATS="$2"
SCREENSHOT="$3"
BUNDLE="$BUILD/bundle"
if [ ! -f "$BUNDLE/lib/libnurvel_app.so" ] || [ ! -f "$BUNDLE/data/nurvel_assets/assets/db/nurvel.sqlite" ]; then
  echo "SKIP: the application library or the database asset has not been built"
  exit 77
fi

STAGE="$(mktemp -d)"
trap 'rm -rf "$STAGE"' EXIT
PREFIX=/opt/sarvel-hadith
if ! DESTDIR="$STAGE" cmake --install "$BUILD" --prefix "$PREFIX" >"$STAGE/install.log" 2>&1; then
  cat "$STAGE/install.log"
  echo "FAIL: cmake --install failed"
  exit 1
fi
ROOT="$STAGE$PREFIX"
APP="$ROOT/lib/sarvel-hadith"

passed=0
failed=0
ok() { passed=$((passed + 1)); }
bad() { failed=$((failed + 1)); echo "FAIL: $*"; }
for f in nurvel_runner lib/libnurvel_app.so lib/libnurvel_engine.so lib/libnurvel_sqlite_plugin.so \
         lib/libnurvel_url_opener_plugin.so data/nurvel_assets/assets/db/nurvel.sqlite \
         data/nurvel_assets/assets/catalog/nurvel_books_catalog.json data/nurvel_assets/assets/icon/app_icon.png \
         data/nurvel_assets/assets/fonts/Amiri-Regular.ttf data/nurvel_assets/assets/fonts/Amiri-Bold.ttf; do
  [ -f "$APP/$f" ] && ok || bad "$f is not installed"
done
[ "$(readlink "$ROOT/bin/sarvel-hadith")" = "../lib/sarvel-hadith/nurvel_runner" ] && [ -x "$ROOT/bin/sarvel-hadith" ] &&
  ok || bad "bin/sarvel-hadith does not lead to the runner"
DESKTOP="$ROOT/share/applications/org.sarvel.hadith.desktop"
grep -qx "Exec=$PREFIX/bin/sarvel-hadith" "$DESKTOP" && ok || bad "desktop entry: Exec is not $PREFIX/bin/sarvel-hadith"
grep -qx "Path=$PREFIX/lib/sarvel-hadith" "$DESKTOP" && ok || bad "desktop entry: Path is not the installed bundle"
grep -qx "Icon=org.sarvel.hadith" "$DESKTOP" && ok || bad "desktop entry: no icon name"
[ -f "$ROOT/share/icons/hicolor/512x512/apps/org.sarvel.hadith.png" ] && ok || bad "the menu icon is not installed"
BUILD_ABS="$(cd "$BUILD" && pwd)"
for f in "$APP/nurvel_runner" "$APP"/lib/*.so; do
  if readelf -d "$f" | grep -E 'RUNPATH|RPATH' | grep -q "$BUILD_ABS"; then bad "$(basename "$f") still searches the build tree"; else ok; fi
done

# The installed program, started through its link from another directory, finds its libraries
# and assets beside its executable.
SHOT="$STAGE/installed.png"
if bash "$SCREENSHOT" -P -b "$APP" -o "$SHOT" -q 1 -S 60 >/dev/null; then
  read -r _ _ dark colours _ _ < <("$PNG_STATS" "$SHOT")
  awk -v d="$dark" 'BEGIN { exit !(d < 0.5) }' && [ "$colours" -ge 64 ] && ok ||
    bad "the installed program shows a black window (dark share $dark, $colours colours)"
else
  bad "the installed program did not show its window"
fi

echo "install: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
