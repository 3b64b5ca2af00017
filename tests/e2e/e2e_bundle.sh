#!/usr/bin/env bash
# The real bundle from start to shell: starts nurvel_runner on a private X server with a fresh
# home, waits for the window titled "Sarvel Hadith" and for the picture to settle, and checks the
# screenshot shows content rather than the black backdrop of a window that drew nothing.
#
# Usage: e2e_bundle.sh BUNDLE_DIR PNG_STATS SCREENSHOT_SCRIPT OUT_DIR
set -uo pipefail
BUNDLE="$1"
PNG_STATS="$2"
SCREENSHOT="$3"
OUT_DIR="$4"
SKIP=77

if [ ! -f "$BUNDLE/lib/libnurvel_app.so" ]; then
  echo "SKIP: $BUNDLE/lib/libnurvel_app.so has not been built; the end-to-end start needs the application library"
  exit $SKIP
fi
if [ ! -f "$BUNDLE/data/nurvel_assets/assets/db/nurvel.sqlite" ]; then
  echo "SKIP: the database asset has not been built ($BUNDLE/data/nurvel_assets/assets/db/nurvel.sqlite)"
  exit $SKIP
fi

HOME_DIR="$(mktemp -d)"
trap 'rm -rf "$HOME_DIR"' EXIT
mkdir -p "$OUT_DIR"
SHOT="$OUT_DIR/e2e_shell.png"
rm -f "$SHOT"

# A private X server: the tests share the outer one, and their windows would stack on ours.
if ! bash "$SCREENSHOT" -P -b "$BUNDLE" -o "$SHOT" -H "$HOME_DIR" -q 2 -S 60 -w 90 -- e2e-argument; then
  echo "FAIL: the program did not show a settled window titled \"Sarvel Hadith\""
  exit 1
fi

read -r width height dark colours luma hash < <("$PNG_STATS" "$SHOT") || { echo "FAIL: cannot read $SHOT"; exit 1; }
echo "screenshot $SHOT: ${width}x${height}, dark share $dark, $colours colours, mean luma $luma"
failed=0
fail() { echo "FAIL: $*"; failed=1; }
[ "$width" -ge 900 ] && [ "$height" -ge 500 ] || fail "window is ${width}x${height}, expected about 1280x720"
awk -v d="$dark" 'BEGIN { exit !(d < 0.5) }' || fail "the window is mostly black (dark share $dark): nothing was drawn"
[ "$colours" -ge 64 ] || fail "only $colours colours: no text or content rendered"
# The bootstrap ran: the database working copy is in the (temporary) application-support dir.
[ -f "$HOME_DIR/.local/share/org.sarvel.hadith/nurvel_v2.sqlite" ] ||
  fail "no working copy of the database in \$XDG_DATA_HOME/org.sarvel.hadith (the start-up did not reach the database stage)"
[ "$failed" = 0 ] && echo "e2e: the bundle starts and shows its content"
exit $failed
