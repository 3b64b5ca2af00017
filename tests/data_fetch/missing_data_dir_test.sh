#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A data directory that is named but does not exist is an error, at configure time and in the
# builder, never a quiet fall-back to the sample database.
#
# Usage: missing_data_dir_test.sh SOURCE_DIR NURVEL_BUILD_DB
set -uo pipefail
SRC="$1"
BUILDER="$2"
TMP="$(mktemp -d)"
trap 'rm -rf "$TMP"' EXIT
passed=0
failed=0
expect() {  # expect NAME STATUS PATTERN LOG
  # (CMake wraps its messages: compare with the lines joined.)
  if [ "$2" -ne 0 ] && tr -s ' \n' ' ' <"$4" | grep -q "$3"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL: $1 (status $2)"
    tail -5 "$4"
  fi
}

cmake -G Ninja -S "$SRC" -B "$TMP/cfg1" -DNURVEL_DATA_DIR="$TMP/no-such-dir" >"$TMP/cfg1.log" 2>&1
expect "configure with a missing NURVEL_DATA_DIR" $? "NURVEL_DATA_DIR is set to '$TMP/no-such-dir', which is not a directory" "$TMP/cfg1.log"
NURVEL_DATA_DIR="$TMP/typo" cmake -G Ninja -S "$SRC" -B "$TMP/cfg2" >"$TMP/cfg2.log" 2>&1
expect "configure with a missing directory in the environment" $? "which is not a directory" "$TMP/cfg2.log"

"$BUILDER" --data "$TMP/no-such-dir" --out "$TMP/db.sqlite" >"$TMP/b1.log" 2>&1
expect "builder --data with a missing directory" $? "does not exist" "$TMP/b1.log"
NURVEL_DATA_DIR="$TMP/typo" "$BUILDER" --out "$TMP/db.sqlite" >"$TMP/b2.log" 2>&1
expect "builder with a missing NURVEL_DATA_DIR" $? "does not exist" "$TMP/b2.log"
env -u NURVEL_DATA_DIR "$BUILDER" --out "$TMP/db.sqlite" >"$TMP/b3.log" 2>&1
expect "builder without any data directory" $? "no data directory" "$TMP/b3.log"
if [ -e "$TMP/db.sqlite" ]; then failed=$((failed + 1)); echo "FAIL: a database was written"; else passed=$((passed + 1)); fi

echo "missing data directory: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
