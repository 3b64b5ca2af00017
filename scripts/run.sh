#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the program (only what it needs: no tests, no benchmarks) and starts Sarvel Hadith.
# Arguments are passed to the program.
#
# Without a display ($DISPLAY and $WAYLAND_DISPLAY empty) the program is started on a private X
# server instead; once its first screen has settled a screenshot is saved, its path printed, and
# the program stopped.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
BUILD_DIR="${BUILD_DIR:-build}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# The bundle target pulls in the runner, the libraries, the assets and the database, nothing
# else; scripts/test.sh builds the rest in the same directory.
cmake --build "$BUILD_DIR" -j"$(nproc)" --target nurvel_bundle
BUNDLE="$BUILD_DIR/bundle"

DB="$BUNDLE/data/nurvel_assets/assets/db/nurvel.sqlite"
if [ "$(sqlite3 -readonly "$DB" "SELECT value FROM build_info WHERE key = 'edition'" 2>/dev/null)" = sample ]; then
  echo "run: this is the SAMPLE database (a few hadiths from our own fixtures), not the full collections."
  echo "run: for the full database: bash scripts/fetch-data.sh (downloads the sources into ../shared/data), then bash scripts/run.sh again."
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display; starting the program on a private X server for a screenshot"
  exec bash scripts/screenshot.sh -R -b "$BUNDLE" -o "$BUILD_DIR/screenshots/sarvel-hadith.png" -- "$@"
fi
exec "$BUNDLE/nurvel_runner" "$@"
