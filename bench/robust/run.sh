#!/usr/bin/env bash
# Robustness benchmarks on the built database asset:
#   1. the first-start copy (the program's streamed copy) against `dd conv=fsync` of the same
#      file, and the former whole-file copy for reference; median of RUNS each;
#   2. the peak resident memory of a first start's database step against a warm one's;
#   3. the bounded search's worst case (10,000 characters of common words) on the real database.
#
# Usage: bench/robust/run.sh [BUILD_DIR (default: build)] [RUNS (default: 7)]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
BUILD="$(cd "${1:-$ROOT/build}" && pwd)"
RUNS="${2:-7}"
ASSETS="$BUILD/bundle/data/nurvel_assets"
ASSET="$ASSETS/assets/db/nurvel.sqlite"
PROBE="$BUILD/bench/robust/nurvel_install_probe"
SEARCH="$BUILD/bench/robust/nurvel_search_cap_bench"
for f in "$ASSET" "$PROBE" "$SEARCH"; do
  [ -e "$f" ] || { echo "robust bench: $f is missing; build everything first (cmake --build $BUILD)"; exit 1; }
done

# Beside the build, on the same file system as a user's home would be in a typical setup.
TMP="$(mktemp -d "$BUILD/robust-bench.XXXXXX")"
trap 'rm -rf "$TMP"' EXIT
field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p"; }
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ms() { date +%s%N; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo "asset: $ASSET ($(( $(stat -c %s "$ASSET") / 1024 / 1024 )) MiB)"
cat "$ASSET" >/dev/null  # every run reads the asset from the page cache

: >"$TMP/dd.txt"; : >"$TMP/stream.txt"; : >"$TMP/whole.txt"; : >"$TMP/first_peak.txt"; : >"$TMP/warm_peak.txt"
for i in $(seq "$RUNS"); do
  rm -f "$TMP/dd.out"
  sync
  t0="$(ms)"
  dd if="$ASSET" of="$TMP/dd.out" bs=1M conv=fsync status=none
  t1="$(ms)"
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.1f\n", (b - a) / 1e6 }' >>"$TMP/dd.txt"
  rm -f "$TMP/dd.out"

  rm -rf "$TMP/support"
  sync
  first="$("$PROBE" "$ASSETS" "$TMP/support")"
  field prepare_ms <<<"$first" >>"$TMP/stream.txt"
  field peak_kb <<<"$first" >>"$TMP/first_peak.txt"
  warm="$("$PROBE" "$ASSETS" "$TMP/support")"
  field peak_kb <<<"$warm" >>"$TMP/warm_peak.txt"

  rm -f "$TMP/whole.out"
  sync
  whole="$("$PROBE" --whole-file "$ASSETS" "$TMP/whole.out")"
  field copy_ms <<<"$whole" >>"$TMP/whole.txt"
  rm -f "$TMP/whole.out"
done

dd_ms="$(median <"$TMP/dd.txt")"
stream_ms="$(median <"$TMP/stream.txt")"
whole_ms="$(median <"$TMP/whole.txt")"
first_kb="$(median <"$TMP/first_peak.txt")"
warm_kb="$(median <"$TMP/warm_peak.txt")"
echo
echo "first-start copy, median of $RUNS (check, copy, fsync, rename, directory fsync):"
printf '  dd conv=fsync          %8s ms\n' "$dd_ms"
printf '  streamed copy          %8s ms   ratio to dd: %s (target: at most 1.3)\n' "$stream_ms" \
  "$(ratio "$stream_ms" "$dd_ms")"
printf '  whole file in memory   %8s ms   ratio to dd: %s (the former way)\n' "$whole_ms" \
  "$(ratio "$whole_ms" "$dd_ms")"
echo "peak resident memory of the database step, median of $RUNS:"
printf '  first start %8s kB, warm start %8s kB, difference %s kB (target: within 10 MB)\n' \
  "$first_kb" "$warm_kb" "$(( ${first_kb%.*} - ${warm_kb%.*} ))"
echo
"$SEARCH" "$ASSET" 15
