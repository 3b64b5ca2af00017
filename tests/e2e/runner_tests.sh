#!/usr/bin/env bash
# Checks nurvel_runner from the inside, with a stand-in application library that reports what
# the runner set up: arguments handed on untouched, window title, size, icon and title bar,
# hidden until the first frame, plug-ins in order, every start its own instance.
#
# Usage: runner_tests.sh PROBE_BUNDLE_DIR FAKE_WM
# Runs on a private X server (and a private session bus when dbus-run-session exists), so a
# pretend window manager here never disturbs other tests.
set -uo pipefail

BUNDLE="$(cd "$1" && pwd)"
FAKE_WM="$(cd "$(dirname "$2")" && pwd)/$(basename "$2")"
if [ "${NURVEL_RUNNER_TESTS_INNER:-}" != 1 ]; then
  export NURVEL_RUNNER_TESTS_INNER=1
  WITH_XVFB="$(dirname "$0")/../../scripts/with-xvfb.sh"
  if command -v dbus-run-session >/dev/null; then
    exec bash "$WITH_XVFB" -- dbus-run-session -- bash "$0" "$@"
  fi
  exec bash "$WITH_XVFB" -- bash "$0" "$@"
fi

TMP="$(mktemp -d)"
WM_PID=
cleanup() {
  [ -n "$WM_PID" ] && kill "$WM_PID" 2>/dev/null
  rm -rf "$TMP"
}
trap cleanup EXIT
# No accessibility bus on the private session bus: nothing here uses it.
export NO_AT_BRIDGE=1
export HOME="$TMP/home" XDG_DATA_HOME="$TMP/home/.local/share" XDG_CONFIG_HOME="$TMP/home/.config"
mkdir -p "$HOME" "$TMP/empty"

passed=0
failed=0
check() {  # check NAME EXPECTED ACTUAL
  if [ "$2" == "$3" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    printf 'FAIL %s\n  expected: [%s]\n  actual:   [%s]\n' "$1" "$2" "$3"
  fi
}
value() { grep -m1 "^$2=" "$1" | cut -d= -f2-; }

start_wm() {
  "$FAKE_WM" "$1" >"$TMP/wm.out" &
  WM_PID=$!
  for _ in $(seq 100); do grep -q ready "$TMP/wm.out" 2>/dev/null && return 0; sleep 0.05; done
  echo "runner_tests: the pretend window manager did not start"
  exit 1
}
stop_wm() {
  kill "$WM_PID" 2>/dev/null
  wait "$WM_PID" 2>/dev/null
  WM_PID=
}

# run_probe REPORT WORKDIR ARGS... ; sets STATUS
run_probe() {
  local report="$1" dir="$2"
  shift 2
  rm -f "$report"
  (cd "$dir" && NURVEL_PROBE_REPORT="$report" timeout 30 "$BUNDLE/nurvel_runner" "$@" 2>"$report.err")
  STATUS=$?
}

# 1. Started from the bundle, with arguments the runner hands on: plain ones, and options after "--".
R="$TMP/r1"
run_probe "$R" "$BUNDLE" "two words" "" -- --flag --help "--gapplication-service" "مرحبا"
check "exit status" 0 "$STATUS"
check "type name" MyApplication "$(value "$R" type)"
check "program name" org.sarvel.hadith "$(value "$R" prgname)"
check "application id" org.sarvel.hadith "$(value "$R" app_id)"
check "non-unique flag" 1 "$(value "$R" non_unique)"
check "hidden until the first frame" 0 "$(value "$R" visible_at_entry)"
check "shown after the first frame" 1 "$(value "$R" shown)"
check "plain title without GNOME Shell" "Sarvel Hadith" "$(value "$R" title)"
check "no header bar without GNOME Shell" none "$(value "$R" titlebar)"
check "default size" 1280x720 "$(value "$R" default_size)"
check "icon set by name" org.sarvel.hadith "$(value "$R" icon_name)"
check "icon found (the bundle's icon folder)" 1 "$(value "$R" icon)"
check "plug-ins in order" NurvelSqlitePlugin,NurvelUrlOpenerPlugin "$(value "$R" plugins)"
check "SQLite with FTS5 usable" 1 "$(value "$R" sqlite)"
check "URL opener registered" 1 "$(value "$R" opener)"
check "the view takes no focus" 0 "$(value "$R" view_focus)"
check "argument count" 6 "$(value "$R" argc)"
check "arguments untouched" $'two words\n\n--flag\n--help\n--gapplication-service\nمرحبا' \
  "$(grep '^arg=' "$R" | cut -d= -f2-)"

# 2. Started from another directory: the icon does not depend on where the program starts.
R="$TMP/r2"
run_probe "$R" "$TMP/empty"
check "exit status (elsewhere)" 0 "$STATUS"
check "icon found when started elsewhere" 1 "$(value "$R" icon)"
check "nothing reported about the icon" "" "$(grep -i icon "$R.err")"
check "shown when started elsewhere" 1 "$(value "$R" shown)"
check "no arguments" 0 "$(value "$R" argc)"

# 3. Under GNOME Shell on X11: a header bar with a close button.
start_wm "GNOME Shell"
R="$TMP/r3"
run_probe "$R" "$BUNDLE"
check "exit status (GNOME Shell)" 0 "$STATUS"
check "header bar under GNOME Shell" "headerbar:Sarvel Hadith:close=1:visible=1" "$(value "$R" titlebar)"
stop_wm

# 4. Under another window manager: the plain title.
start_wm "Openbox"
R="$TMP/r4"
run_probe "$R" "$BUNDLE"
check "plain title under another window manager" "none" "$(value "$R" titlebar)"
check "title under another window manager" "Sarvel Hadith" "$(value "$R" title)"
stop_wm

# 5. Every start is its own instance, even with another one running on the same session bus.
if [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  (cd "$BUNDLE" && NURVEL_PROBE_LINGER_MS=3000 NURVEL_PROBE_REPORT="$TMP/r5a" timeout 30 ./nurvel_runner first 2>/dev/null) &
  FIRST=$!
  for _ in $(seq 200); do grep -q '^shown=1' "$TMP/r5a" 2>/dev/null && break; sleep 0.05; done
  run_probe "$TMP/r5b" "$BUNDLE" second
  wait "$FIRST"
  check "first instance shown" 1 "$(value "$TMP/r5a" shown)"
  check "second instance runs on its own" "1 second" "$(value "$TMP/r5b" shown) $(value "$TMP/r5b" arg)"
else
  echo "note: no session bus (dbus-run-session missing); the two-instance case was not run"
fi

# 6. Options the runner answers on the terminal itself, without a window.
#    name | arguments | exit status | stream | text the stream holds | leaves a report (window)
while IFS='|' read -r name args status stream text; do
  rm -f "$TMP/r6" "$TMP/r6.out" "$TMP/r6.err"
  # shellcheck disable=SC2086
  (cd "$BUNDLE" && NURVEL_PROBE_REPORT="$TMP/r6" timeout 30 ./nurvel_runner $args >"$TMP/r6.out" 2>"$TMP/r6.err")
  check "$name: exit status" "$status" "$?"
  grep -qF -- "$text" "$TMP/r6.$stream"
  check "$name: prints \"$text\"" 0 "$?"
  check "$name: opens no window" no "$([ -e "$TMP/r6" ] && echo yes || echo no)"
done <<'CASES'
help|--help|0|out|Usage: nurvel_runner
short help|-h|0|out|--version
version|--version|0|out|Sarvel Hadith 0.
unknown option|--bogus|2|err|unrecognized option '--bogus'
unknown option before help|-x --help|2|err|unrecognized option '-x'
CASES

echo "runner: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
