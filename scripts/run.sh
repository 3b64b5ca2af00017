#!/usr/bin/env bash
# Builds everything and starts Sarvel Hadith. Arguments are passed to the program.
#
# Without a display ($DISPLAY and $WAYLAND_DISPLAY empty) the program is started on a private X
# server instead; once its first screen has settled a screenshot is saved, its path printed, and
# the program stopped.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
BUILD_DIR="${BUILD_DIR:-build}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)"
BUNDLE="$BUILD_DIR/bundle"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display; starting the program on a private X server for a screenshot"
  exec bash scripts/screenshot.sh -R -b "$BUNDLE" -o "$BUILD_DIR/screenshots/sarvel-hadith.png" -- "$@"
fi
# The window icon is looked up relative to the working directory: start from the bundle.
cd "$BUNDLE"
exec ./nurvel_runner "$@"
