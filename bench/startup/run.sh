#!/usr/bin/env bash
# Start-up benchmark: time from starting nurvel_runner to its first frame (the window is shown
# only then), against a bare GTK window started the same way, over several runs; the time until
# the window's content settles (the home shell after the start-up page); and the resident
# memory of each once settled. The database working copy is made by a warm-up start
# first, so the measured starts open an existing copy.
#
# Usage: bench/startup/run.sh [BUILD_DIR (default: build)] [RUNS (default: 7)]
# Runs on a private X server with a temporary home.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
BUILD="$(cd "${1:-$ROOT/build}" && pwd)"
RUNS="${2:-7}"
BUNDLE="$BUILD/bundle"
PROBE="$BUILD/bench/startup/startup_probe"
BARE="$BUILD/bench/startup/bare_gtk_window"

if [ "${NURVEL_BENCH_INNER:-}" != 1 ]; then
  for f in "$PROBE" "$BARE" "$BUNDLE/nurvel_runner" "$BUNDLE/lib/libnurvel_app.so" \
           "$BUNDLE/data/nurvel_assets/assets/db/nurvel.sqlite"; do
    [ -e "$f" ] || { echo "startup bench: $f is missing; build everything first (cmake --build $BUILD)"; exit 1; }
  done
  export NURVEL_BENCH_INNER=1
  exec bash "$ROOT/scripts/with-xvfb.sh" -- bash "$0" "$BUILD" "$RUNS"
fi

TMP="$(mktemp -d)"
trap 'rm -rf "$TMP"' EXIT
export HOME="$TMP" XDG_DATA_HOME="$TMP/.local/share" XDG_CONFIG_HOME="$TMP/.config" XDG_CACHE_HOME="$TMP/.cache"
export NO_AT_BRIDGE=1

app() { "$PROBE" --settle-ms "${1:-1000}" --cwd "$BUNDLE" "Sarvel Hadith" -- "$BUNDLE/nurvel_runner"; }
bare() { "$PROBE" --settle-ms "${1:-1000}" --cwd "$(dirname "$BARE")" "Bare GTK Window" -- "$BARE"; }
field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p"; }
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Warm-up: copies the database into the temporary home and fills the file cache for both.
app 4000 >/dev/null
bare 500 >/dev/null
[ -f "$XDG_DATA_HOME/org.sarvel.hadith/nurvel_v2.sqlite" ] ||
  echo "startup bench: warning: the warm-up start left no database copy; the runs include the copy"

: >"$TMP/app.txt"
: >"$TMP/bare.txt"
printf '%-5s %10s %12s %10s %14s %12s\n' run "bare ms" "bare RSS kB" "app ms" "app settled ms" "app RSS kB"
for i in $(seq "$RUNS"); do
  b="$(bare)"
  a="$(app)"
  echo "$b" >>"$TMP/bare.txt"
  echo "$a" >>"$TMP/app.txt"
  printf '%-5s %10s %12s %10s %14s %12s\n' "$i" "$(field first_frame_ms <<<"$b")" "$(field rss_kb <<<"$b")" \
    "$(field first_frame_ms <<<"$a")" "$(field settled_ms <<<"$a")" "$(field rss_kb <<<"$a")"
done

bare_ms="$(field first_frame_ms <"$TMP/bare.txt" | median)"
app_ms="$(field first_frame_ms <"$TMP/app.txt" | median)"
bare_rss="$(field rss_kb <"$TMP/bare.txt" | median)"
app_rss="$(field rss_kb <"$TMP/app.txt" | median)"
app_settled="$(field settled_ms <"$TMP/app.txt" | median)"
echo
echo "median start to first frame: bare GTK ${bare_ms} ms, Sarvel Hadith ${app_ms} ms"
awk -v a="$app_ms" -v b="$bare_ms" 'BEGIN { printf "ratio (Sarvel Hadith / bare GTK): %.2f (target: at most 3)\n", a / b }'
echo "median start to settled content (home shell): Sarvel Hadith ${app_settled} ms"
awk -v a="$app_rss" -v b="$bare_rss" 'BEGIN { printf "median resident memory once settled: bare GTK %.1f MiB, Sarvel Hadith %.1f MiB\n", b / 1024, a / 1024 }'
