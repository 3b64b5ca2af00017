#!/usr/bin/env bash
# Builds and runs the section-switch memory benchmark on the real database under a private X server.
# Usage: bench/ui_memory/run.sh [build dir] [-- benchmark arguments]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
BUILD="${1:-$ROOT/build}"
shift || true
[ "${1:-}" = "--" ] && shift
cmake --build "$BUILD" --target section_switch_bench nurvel_db_asset nurvel_assets
exec xvfb-run -a -s "-screen 0 1600x1000x24" "$BUILD/bench/ui_memory/section_switch_bench" "$@"
