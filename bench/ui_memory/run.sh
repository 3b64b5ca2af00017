#!/usr/bin/env bash
# Builds and runs the memory benchmarks on the real database under a private X server.
# Usage: bench/ui_memory/run.sh [build dir] [-- benchmark arguments]       section switches
#        bench/ui_memory/run.sh [build dir] --searches [-- arguments]      1,000 searches
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
BUILD="${1:-$ROOT/build}"
shift || true
BENCH=section_switch_bench
if [ "${1:-}" = "--searches" ]; then
  BENCH=search_memory_bench
  shift
fi
[ "${1:-}" = "--" ] && shift
cmake --build "$BUILD" --target "$BENCH" nurvel_db_asset nurvel_assets
exec xvfb-run -a -s "-screen 0 1600x1000x24" "$BUILD/bench/ui_memory/$BENCH" "$@"
