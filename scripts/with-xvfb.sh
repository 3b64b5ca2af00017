#!/usr/bin/env bash
# Runs a command on a private X server of its own and stops the server afterwards; exits with
# the command's status.
#
# Usage: scripts/with-xvfb.sh [-s WxH] [--] COMMAND [ARGS...]
#
# Xvfb chooses a free display number itself (-displayfd), so any number of these can start at
# once, unlike `xvfb-run -a`, whose guess of a free number races with other starts.
set -euo pipefail
SCREEN=1600x1000
if [ "${1:-}" = "-s" ]; then
  SCREEN="$2"
  shift 2
fi
[ "${1:-}" = "--" ] && shift
[ $# -gt 0 ] || { echo "usage: $0 [-s WxH] [--] COMMAND [ARGS...]" >&2; exit 2; }
command -v Xvfb >/dev/null || { echo "with-xvfb: Xvfb is missing (run scripts/setup.sh)" >&2; exit 1; }

DIR="$(mktemp -d)"
AUTH="$DIR/Xauthority"
XVFB_PID=
cleanup() {
  if [ -n "$XVFB_PID" ]; then
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
  fi
  rm -rf "$DIR"
}
trap cleanup EXIT

# A cookie of our own: only clients started from here may connect to this server. The server
# reads its cookies at start, before the display number is known; the server takes every cookie
# in its file, so the entry is written under a placeholder name, and the clients' entry under
# the real one afterwards.
command -v xauth >/dev/null || { echo "with-xvfb: xauth is missing (run scripts/setup.sh)" >&2; exit 1; }
touch "$DIR/server-auth" "$AUTH"
COOKIE="$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')"
xauth -q -f "$DIR/server-auth" add ":0" MIT-MAGIC-COOKIE-1 "$COOKIE"
mkfifo "$DIR/displayfd"
Xvfb -displayfd 3 -auth "$DIR/server-auth" -screen 0 "${SCREEN}x24" -nolisten tcp \
  3>"$DIR/displayfd" >"$DIR/xvfb.log" 2>&1 &
XVFB_PID=$!
read -r -t 30 NUMBER <"$DIR/displayfd" || { cat "$DIR/xvfb.log" >&2; echo "with-xvfb: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$NUMBER"
export XAUTHORITY="$AUTH"
xauth -q -f "$AUTH" add "$DISPLAY" MIT-MAGIC-COOKIE-1 "$COOKIE"
unset WAYLAND_DISPLAY

set +e
"$@"
STATUS=$?
set -e
exit $STATUS
