#!/bin/sh
# Runs both isnad benchmarks of a build directory: tree drawing, and the narrator page on the
# bundle's database (under Xvfb when there is no display).
# Usage: bench/tree_draw/run.sh [build directory, default build]
set -eu
build="${1:-build}"
db="$build/bundle/data/nurvel_assets/assets/db/nurvel.sqlite"
"$build/bench/tree_draw/tree_draw_bench"
if [ -n "${DISPLAY:-}" ]; then
  "$build/bench/tree_draw/narrator_page_bench" "$db"
else
  xvfb-run -a "$build/bench/tree_draw/narrator_page_bench" "$db"
fi
