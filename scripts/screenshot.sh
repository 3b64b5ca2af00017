#!/usr/bin/env bash
# Starts the bundle, waits for the window titled "Sarvel Hadith", waits until the picture stops
# changing, saves a screenshot and stops the program.
#
# Usage: scripts/screenshot.sh [options] [-- program arguments]
#   -b DIR    bundle directory (default: build/bundle)
#   -o FILE   where to save the PNG (default: build/screenshots/sarvel-hadith[-THEME].png)
#   -t THEME  warmPaper | light | dark: start in that theme (stored in the preferences of the
#             temporary home the program runs with)
#   -H DIR    run with this home directory instead of a fresh temporary one (kept afterwards)
#   -R        run with the current HOME and XDG_DATA_HOME (the user's own data)
#   -P        always use a private X server, even when a display is available
#   -s WxH    screen size of the private X server (default: 1600x1000)
#   -w SECS   longest wait for the window (default: 90)
#   -q SECS   how long the picture must stay unchanged to count as settled (default: 1.5)
#   -S SECS   longest wait for the picture to settle (default: 30)
#   -W        capture the whole screen (import -window root) instead of the window
# Without a display ($DISPLAY and $WAYLAND_DISPLAY empty) it runs on a private X server.
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
ORIGINAL_ARGS=("$@")
BUNDLE="$ROOT/build/bundle"
OUT=
THEME=
HOME_DIR=
USE_REAL_HOME=0
PRIVATE=0
SCREEN=1600x1000
WAIT=90
QUIET=1.5
SETTLE=30
WHOLE=0
while getopts "b:o:t:H:RPs:w:q:S:Wh" opt; do
  case "$opt" in
    b) BUNDLE="$OPTARG" ;;
    o) OUT="$OPTARG" ;;
    t) THEME="$OPTARG" ;;
    H) HOME_DIR="$OPTARG" ;;
    R) USE_REAL_HOME=1 ;;
    P) PRIVATE=1 ;;
    s) SCREEN="$OPTARG" ;;
    w) WAIT="$OPTARG" ;;
    q) QUIET="$OPTARG" ;;
    S) SETTLE="$OPTARG" ;;
    W) WHOLE=1 ;;
    h) sed -n '2,19p' "$0"; exit 0 ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
PROGRAM_ARGS=("$@")

die() { echo "screenshot: $*" >&2; exit 1; }

# Re-run on a private X server when there is no display (or when asked to).
if [ "${NURVEL_SCREENSHOT_INNER:-}" != 1 ]; then
  if [ "$PRIVATE" = 1 ] || { [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; }; then
    export NURVEL_SCREENSHOT_INNER=1
    exec bash "$ROOT/scripts/with-xvfb.sh" -s "$SCREEN" -- bash "$0" "${ORIGINAL_ARGS[@]}"
  fi
fi

for tool in xdotool import; do
  command -v "$tool" >/dev/null || die "$tool is missing (run scripts/setup.sh)"
done
BUNDLE="$(cd "$BUNDLE" 2>/dev/null && pwd)" || die "no bundle directory (build first: cmake --build build)"
[ -x "$BUNDLE/nurvel_runner" ] || die "$BUNDLE/nurvel_runner is missing (build first)"
case "$THEME" in
  "") ;;
  warmPaper) THEME_INDEX=0 ;;
  light) THEME_INDEX=1 ;;
  dark) THEME_INDEX=2 ;;
  *) die "unknown theme '$THEME' (warmPaper, light or dark)" ;;
esac
if [ -z "$OUT" ]; then
  OUT="$ROOT/build/screenshots/sarvel-hadith${THEME:+-$THEME}.png"
fi
mkdir -p "$(dirname "$OUT")"
OUT="$(cd "$(dirname "$OUT")" && pwd)/$(basename "$OUT")"

TEMP_HOME=
RUNNER_PID=
LOG=
cleanup() {
  if [ -n "$RUNNER_PID" ] && kill -0 "$RUNNER_PID" 2>/dev/null; then
    kill "$RUNNER_PID" 2>/dev/null || true
    wait "$RUNNER_PID" 2>/dev/null || true
  fi
  [ -n "$TEMP_HOME" ] && rm -rf "$TEMP_HOME"
  [ -n "$LOG" ] && rm -f "$LOG"
  return 0
}
trap cleanup EXIT

if [ "$USE_REAL_HOME" = 1 ]; then
  [ -z "$THEME" ] || die "-t would change the user's own preferences; use it without -R"
else
  if [ -z "$HOME_DIR" ]; then
    TEMP_HOME="$(mktemp -d)"
    HOME_DIR="$TEMP_HOME"
  fi
  mkdir -p "$HOME_DIR"
  export HOME="$HOME_DIR"
  export XDG_DATA_HOME="$HOME_DIR/.local/share"
  export XDG_CONFIG_HOME="$HOME_DIR/.config"
  export XDG_CACHE_HOME="$HOME_DIR/.cache"
  if [ -n "$THEME" ]; then
    mkdir -p "$XDG_DATA_HOME/org.sarvel.hadith"
    printf '{\n  "nurvel_theme_mode": %s\n}\n' "$THEME_INDEX" >"$XDG_DATA_HOME/org.sarvel.hadith/preferences.json"
  fi
fi

LOG="$(mktemp)"
"$BUNDLE/nurvel_runner" "${PROGRAM_ARGS[@]}" >"$LOG" 2>&1 &
RUNNER_PID=$!

# The window exists (hidden) before the first frame; only a visible one counts.
WID=
deadline=$((SECONDS + WAIT))
while [ -z "$WID" ]; do
  if ! kill -0 "$RUNNER_PID" 2>/dev/null; then
    cat "$LOG" >&2
    die "the program exited before its window appeared"
  fi
  [ "$SECONDS" -ge "$deadline" ] && { cat "$LOG" >&2; die "no visible window titled \"Sarvel Hadith\" after ${WAIT}s"; }
  WID="$(xdotool search --onlyvisible --name '^Sarvel Hadith$' 2>/dev/null | head -1 || true)"
  [ -z "$WID" ] && sleep 0.1
done

# Settled: the window's pixels stay the same for QUIET seconds (a progress spinner keeps them
# changing while the program is still starting).
capture_hash() { import -window "$WID" rgb:- 2>/dev/null | md5sum | cut -d' ' -f1; }
quiet_ms=$(awk -v q="$QUIET" 'BEGIN { printf "%d", q * 1000 }')
last="$(capture_hash)"
stable_since=$(date +%s%3N)
settle_deadline=$((SECONDS + SETTLE))
settled=0
while [ "$SECONDS" -lt "$settle_deadline" ]; do
  sleep 0.25
  kill -0 "$RUNNER_PID" 2>/dev/null || { cat "$LOG" >&2; die "the program exited while starting"; }
  now="$(capture_hash)"
  if [ "$now" != "$last" ]; then
    last="$now"
    stable_since=$(date +%s%3N)
  elif [ $(( $(date +%s%3N) - stable_since )) -ge "$quiet_ms" ]; then
    settled=1
    break
  fi
done
[ "$settled" = 1 ] || echo "screenshot: the picture was still changing after ${SETTLE}s; saving it anyway" >&2

if [ "$WHOLE" = 1 ]; then
  import -window root "$OUT"
else
  import -window "$WID" "$OUT"
fi
kill -0 "$RUNNER_PID" 2>/dev/null || die "the program exited while the screenshot was taken"
echo "screenshot: saved $OUT"
