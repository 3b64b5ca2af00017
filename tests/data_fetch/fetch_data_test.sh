#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# scripts/fetch-data.sh against local mirrors (file:// base URLs): this machine has no way to
# reach the real repositories.
#   1. A small mirror made here, one file per preparation step: a first run fetches all,
#      a second fetches none and touches nothing, a damaged file is fetched again, a mirror
#      serving wrong bytes or missing a file fails loudly and replaces nothing.
#   2. When the real source directory is there: a mirror laid out like the upstream
#      repositories (the .gz, .zip and JSON originals remade from it) gives back exactly that
#      directory through the committed list.
#
# Usage: fetch_data_test.sh SOURCE_DIR [REAL_DATA_DIR]
set -uo pipefail
SRC="$(cd "$1" && pwd)"
REAL="${2:-}"
FETCH="$SRC/scripts/fetch-data.sh"
TMP="$(mktemp -d)"
trap 'rm -rf "$TMP"' EXIT

passed=0
failed=0
check() {  # check NAME COMMAND...
  local name="$1"
  shift
  if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAIL: $name"; fi
}
sum() { sha256sum <"$1" | cut -d' ' -f1; }

# ---- 1. a small mirror ---------------------------------------------------------------------
M="$TMP/mirror"
mkdir -p "$M/own/texts/c1/sub" "$M/own/archive/c2" "$M/own/db/c3" "$M/own/api/c4/editions"
printf 'أول سطر\r\nثاني سطر\r\n' >"$TMP/plain.txt"
cp "$TMP/plain.txt" "$M/own/texts/c1/sub/plain"
printf 'نص مضغوط\n' >"$TMP/packed.txt"
gzip -c "$TMP/packed.txt" >"$M/own/archive/c2/packed.txt.gz"
sqlite3 "$TMP/small.sqlite" "CREATE TABLE hadiths(id INTEGER PRIMARY KEY, text TEXT);
  INSERT INTO hadiths(text) VALUES ('إنما الأعمال بالنيات');"
cp "$TMP/small.sqlite" "$TMP/upstream.sqlite"
sqlite3 "$TMP/upstream.sqlite" "CREATE VIRTUAL TABLE hadiths_fts USING fts5(text, content='hadiths', content_rowid='id');
  INSERT INTO hadiths_fts(hadiths_fts) VALUES ('rebuild');
  CREATE TRIGGER hadiths_ai AFTER INSERT ON hadiths BEGIN
    INSERT INTO hadiths_fts(rowid, text) VALUES (new.id, new.text); END;"
(cd "$TMP" && cp upstream.sqlite ara-x.sqlite && zip -q "$M/own/db/c3/ara-x.sqlite.zip" ara-x.sqlite)
printf '{"metadata":{},"hadiths":[{"hadithnumber":1,"arabicnumber":"","text":"","reference":{"book":0,"hadith":1}},{"hadithnumber":93,"arabicnumber":8.01,"text":"","reference":{"book":1,"hadith":1}}]}' \
  >"$M/own/api/c4/editions/eng-x.min.json"
printf 'fawaz_hadithnumber\tarabicnumber\tbook\thadith_in_book\n1\t\t0\t1\n93\t8.01\t1\t1\n' >"$TMP/numbers.tsv"

LIST="$TMP/list.tsv"
{
  echo "# a comment line"
  printf 'a/plain.txt\t%s\tfile\town/texts\tc1\tsub/plain\n' "$(sum "$TMP/plain.txt")"
  printf 'b/packed.txt\t%s\tgunzip\town/archive\tc2\tpacked.txt.gz\n' "$(sum "$TMP/packed.txt")"
  printf 'c/ara-x.sqlite\t%s\tsqlite-zip\town/db\tc3\tara-x.sqlite.zip\n' "$(sqlite3 "$TMP/small.sqlite" .dump | sha256sum | cut -d' ' -f1)"
  printf 'c/numbers.tsv\t%s\tjson-tsv\town/api\tc4\teditions/eng-x.min.json\n' "$(sum "$TMP/numbers.tsv")"
} >"$LIST"

OUT="$TMP/out/data"
bash "$FETCH" -b "file://$M" -l "$LIST" "$OUT" >"$TMP/run1.log" 2>&1
check "first run succeeds" [ $? -eq 0 ]
check "first run fetches all four" grep -q "4 files in .*: 0 already there, 4 fetched, 0 failed" "$TMP/run1.log"
check "plain file kept byte for byte (CRLF too)" cmp -s "$TMP/plain.txt" "$OUT/a/plain.txt"
check "gzip original decompressed" cmp -s "$TMP/packed.txt" "$OUT/b/packed.txt"
check "full-text table dropped" [ "$(sqlite3 "$OUT/c/ara-x.sqlite" "SELECT group_concat(name) FROM sqlite_master WHERE type IN ('table','trigger')")" = hadiths ]
check "rows kept" [ "$(sqlite3 "$OUT/c/ara-x.sqlite" "SELECT text FROM hadiths")" = "إنما الأعمال بالنيات" ]
check "JSON edition turned into the TSV" cmp -s "$TMP/numbers.tsv" "$OUT/c/numbers.tsv"
check "no work files left" [ -z "$(find "$OUT" -name '.fetch-*')" ]

touch -d '2001-01-01' "$OUT/a/plain.txt"
bash "$FETCH" -l "$LIST" -b "file://$M" "$OUT" >"$TMP/run2.log" 2>&1
check "second run succeeds" [ $? -eq 0 ]
check "second run fetches nothing" grep -q "4 already there, 0 fetched, 0 failed" "$TMP/run2.log"
check "second run leaves files alone" [ "$(stat -c %Y "$OUT/a/plain.txt")" = "$(date -d 2001-01-01 +%s)" ]

printf 'damaged' >"$OUT/b/packed.txt"
NURVEL_FETCH_BASE_URL="file://$M" bash "$FETCH" -l "$LIST" "$OUT" >"$TMP/run3.log" 2>&1
check "damaged file: run succeeds (base URL from the environment)" [ $? -eq 0 ]
check "damaged file fetched again" grep -q "3 already there, 1 fetched" "$TMP/run3.log"
check "damaged file repaired" cmp -s "$TMP/packed.txt" "$OUT/b/packed.txt"

# A mirror serving other bytes: the run fails, names the file, and the good copy stays.
printf 'tampered\r\n' >"$M/own/texts/c1/sub/plain"
printf 'local edit' >"$OUT/a/plain.txt"
bash "$FETCH" -l "$LIST" -b "file://$M" "$OUT" >"$TMP/run4.log" 2>&1
check "wrong bytes upstream: run fails" [ $? -ne 0 ]
check "wrong bytes upstream: file named with both checksums" grep -q "FAILED a/plain.txt: checksum .*expected $(sum "$TMP/plain.txt")" "$TMP/run4.log"
check "wrong bytes upstream: the other files still counted" grep -q "3 already there, 0 fetched, 1 failed" "$TMP/run4.log"
check "wrong bytes upstream: nothing replaced" [ "$(cat "$OUT/a/plain.txt")" = "local edit" ]

rm "$M/own/db/c3/ara-x.sqlite.zip" "$OUT/c/ara-x.sqlite"
cp "$TMP/plain.txt" "$M/own/texts/c1/sub/plain"
bash "$FETCH" -l "$LIST" -b "file://$M" "$OUT" >"$TMP/run5.log" 2>&1
check "missing upstream file: run fails" [ $? -ne 0 ]
check "missing upstream file: named" grep -q "FAILED c/ara-x.sqlite: cannot download file://$M/own/db/c3/ara-x.sqlite.zip" "$TMP/run5.log"
check "missing upstream file: the rest repaired" cmp -s "$TMP/plain.txt" "$OUT/a/plain.txt"

# ---- 2. the committed list against a mirror remade from the real data -------------------
if [ -n "$REAL" ] && [ -d "$REAL" ]; then
  REAL="$(cd "$REAL" && pwd)"
  RM="$TMP/real-mirror"
  declare -A linked=()
  while IFS=$'\t' read -r path _ step repo commit upstream; do
    case "$path" in ''|'#'*) continue ;; esac
    dest="$RM/$repo/$commit/$upstream"
    [ "$step" = file ] && [ "${path%/"$upstream"}/$upstream" = "$path" ] || mkdir -p "$(dirname "$dest")"
    case "$step" in
      file)
        # Whole folders at once where the local layout is the upstream one (the corpus' CSVs).
        if [ "$path" != "$upstream" ] && [ "${path%/"$upstream"}/$upstream" = "$path" ]; then
          linked["${path%/"$upstream"}|$repo/$commit"]=1
        else
          ln -s "$REAL/$path" "$dest"
        fi
        ;;
      gunzip) gzip -1 -c "$REAL/$path" >"$dest" ;;
      sqlite-zip)
        name="$(basename "$upstream" .zip)"
        mkdir -p "$TMP/z"
        cp "$REAL/$path" "$TMP/z/$name"
        chmod u+w "$TMP/z/$name"
        sqlite3 "$TMP/z/$name" "CREATE VIRTUAL TABLE hadiths_fts USING fts5(text, content='');
          CREATE TRIGGER hadiths_fts_ai AFTER INSERT ON hadiths BEGIN
            INSERT INTO hadiths_fts(rowid, text) VALUES (new.id, new.text); END;"
        (cd "$TMP/z" && zip -q -1 "$dest" "$name")
        rm -f "$TMP/z/$name"
        ;;
      json-tsv)
        # The four columns back into an edition file of the upstream shape.
        awk -F'\t' 'NR == 1 { printf "{\"metadata\":{},\"hadiths\":["; next }
                    { printf "%s{\"hadithnumber\":%s,\"arabicnumber\":%s,\"text\":\"\",\"reference\":{\"book\":%s,\"hadith\":%s}}",
                             (NR > 2 ? "," : ""), $1, ($2 == "" ? "\"\"" : $2), $3, $4 }
                    END { print "]}" }' "$REAL/$path" >"$dest"
        ;;
    esac
  done <"$SRC/scripts/data-sources.tsv"
  for key in "${!linked[@]}"; do
    mkdir -p "$RM/${key#*|}" && cp -rs "$REAL/${key%%|*}/." "$RM/${key#*|}/"
  done
  ROUT="$TMP/real-out"
  bash "$FETCH" -b "file://$RM" "$ROUT" >"$TMP/real.log" 2>&1
  status=$?
  check "real list: every file fetched and matching" [ "$status" -eq 0 ]
  [ "$status" -eq 0 ] || tail -5 "$TMP/real.log"
  listed="$(grep -vc '^#' "$SRC/scripts/data-sources.tsv")"
  check "real list: names every file of the data directory" \
    [ "$listed" = "$(cd "$REAL" && find . -type f ! -name SOURCES.md | wc -l)" ]
  mismatch=0
  diff -rq --exclude='*.sqlite' --exclude=SOURCES.md "$REAL" "$ROUT" >"$TMP/diff.log" || { mismatch=1; head -5 "$TMP/diff.log"; }
  for f in "$REAL"/*/*.sqlite; do
    [ -e "$f" ] || continue
    rel="${f#"$REAL"/}"
    [ "$(sqlite3 -readonly "$f" .dump | sha256sum)" = "$(sqlite3 -readonly "$ROUT/$rel" .dump | sha256sum)" ] ||
      { mismatch=1; echo "  differs: $rel"; }
  done
  check "real list: the fetched directory equals the real one" [ "$mismatch" -eq 0 ]
else
  echo "note: no real data directory; the committed list was not replayed"
fi

echo "fetch-data: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
