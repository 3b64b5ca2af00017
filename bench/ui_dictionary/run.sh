#!/usr/bin/env bash
# Builds and runs the lexicon and catalog benchmark on the real database under a private X server.
# Usage: bench/ui_dictionary/run.sh [build dir] [-- benchmark arguments]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
BUILD="${1:-$ROOT/build}"
shift || true
[ "${1:-}" = "--" ] && shift
cmake --build "$BUILD" --target ui_dictionary_bench nurvel_db_asset nurvel_assets
DB="$BUILD/bundle/data/nurvel_assets/assets/db/nurvel.sqlite"
SIZE=$(stat -c %s "$DB")
if [ "$SIZE" -lt 20000000 ]; then
  echo "note: $DB is $SIZE bytes: the sample database, not the full data" >&2
fi
exec xvfb-run -a -s "-screen 0 1600x1000x24" "$BUILD/bench/ui_dictionary/ui_dictionary_bench" "$@"
