#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Downloads the public source texts the database builder reads, from the pinned commits of
# their repositories, into DIR (default: ../shared/data beside the checkout, where the build
# looks first), and checks every file against the SHA-256 list scripts/data-sources.tsv.
#
# Usage: scripts/fetch-data.sh [-b BASE_URL] [-l LIST] [DIR]
#   -b BASE_URL  where the repositories are read from (default: $NURVEL_FETCH_BASE_URL, else
#                https://raw.githubusercontent.com); a file is fetched from
#                BASE_URL/OWNER/REPO/COMMIT/UPSTREAM_PATH, so a mirror directory laid out that
#                way works as file:///path/to/mirror
#   -l LIST      the list of files and checksums (default: scripts/data-sources.tsv)
#
# Safe to run again: a file already in place with the right checksum is not fetched; a file
# whose checksum is wrong is fetched again. A download is checked before it replaces anything,
# so a failed or corrupted download never overwrites a good file. Exits non-zero when any file
# could not be fetched or did not match, after trying all of them.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BASE="${NURVEL_FETCH_BASE_URL:-https://raw.githubusercontent.com}"
LIST="$ROOT/scripts/data-sources.tsv"
while getopts "b:l:h" opt; do
  case "$opt" in
    b) BASE="$OPTARG" ;;
    l) LIST="$OPTARG" ;;
    h) sed -n '2,18p' "$0"; exit 0 ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ $# -le 1 ] || { echo "usage: $0 [-b BASE_URL] [-l LIST] [DIR]" >&2; exit 2; }
DIR="${1:-$ROOT/../shared/data}"
BASE="${BASE%/}"

die() { echo "fetch-data: $*" >&2; exit 1; }
[ -f "$LIST" ] || die "no list of files at $LIST"
for tool in curl sha256sum gzip unzip sqlite3 jq; do
  command -v "$tool" >/dev/null || die "$tool is missing (bash scripts/setup.sh installs it)"
done
mkdir -p "$DIR" || die "cannot create $DIR"
DIR="$(cd "$DIR" && pwd)"
WORK="$(mktemp -d "$DIR/.fetch-XXXXXX")"
trap 'rm -rf "$WORK"' EXIT

# The checksum of a file as the list states it: sqlite-zip files by their dump, since the
# file's bytes carry the SQLite version that wrote them; the others by their bytes.
checksum() {  # checksum STEP FILE
  if [ "$1" = sqlite-zip ]; then
    sqlite3 -readonly "$2" .dump | sha256sum | cut -d' ' -f1
  else
    sha256sum <"$2" | cut -d' ' -f1
  fi
}

# Prints "CHECKSUM<TAB>FILE" for each file that exists, hashing all byte-checked files in one
# process (there are hundreds of them).
checksums() {  # checksums STEP_ARRAY_NAME FILE_ARRAY_NAME
  local -n steps_="$1" files_="$2"
  local i plain=()
  for i in "${!files_[@]}"; do
    [ -f "${files_[$i]}" ] || continue
    if [ "${steps_[$i]}" = sqlite-zip ]; then
      printf '%s\t%s\n' "$(checksum sqlite-zip "${files_[$i]}" 2>/dev/null)" "${files_[$i]}"
    else
      plain+=("${files_[$i]}")
    fi
  done
  [ ${#plain[@]} -eq 0 ] || sha256sum -- "${plain[@]}" | sed 's/^\([0-9a-f]*\)  /\1\t/'
}

# Turns the downloaded upstream file into the file the builder reads.
prepare() {  # prepare STEP DOWNLOAD OUT
  case "$1" in
    file) mv "$2" "$3" ;;
    gunzip) gzip -dc <"$2" >"$3" ;;
    sqlite-zip)
      local member drops
      member="$(unzip -Z1 "$2" | grep -m1 '\.sqlite$')" || { echo "no .sqlite file in the archive" >&2; return 1; }
      unzip -p "$2" "$member" >"$3"
      # The upstream file carries a full-text table (and triggers feeding it) that the builder
      # does not read; dropping them and vacuuming gives the file the list was made from.
      drops="$(sqlite3 "$3" "SELECT 'DROP TRIGGER IF EXISTS \"' || name || '\";' FROM sqlite_master WHERE type = 'trigger';
                             SELECT 'DROP TABLE IF EXISTS \"' || name || '\";' FROM sqlite_master
                               WHERE type = 'table' AND sql LIKE 'CREATE VIRTUAL TABLE%';")"
      sqlite3 "$3" "$drops VACUUM;"
      ;;
    json-tsv)
      # Sub-numbers keep two digits ("52.10", not "52.1"), as 'Abd al-Baqi's numbering writes
      # them; a JSON number loses the trailing zero.
      jq -r 'def two: if type == "number" and . != floor then tostring | split(".") | .[0] + "." + ((.[1] + "0")[0:2])
                      else . end;
             (["fawaz_hadithnumber", "arabicnumber", "book", "hadith_in_book"] | @tsv),
             (.hadiths[] | [.hadithnumber, (.arabicnumber | two), .reference.book, .reference.hadith] | @tsv)' <"$2" >"$3"
      ;;
    *) echo "unknown step '$1'" >&2; return 1 ;;
  esac
}

paths=() sums=() steps=() urls=() targets=()
while IFS=$'\t' read -r path sum step repo commit upstream; do
  case "$path" in ''|'#'*) continue ;; esac
  paths+=("$path") sums+=("$sum") steps+=("$step") urls+=("$BASE/$repo/$commit/$upstream")
  targets+=("$DIR/$path")
done <"$LIST"
total=${#paths[@]}
[ "$total" -gt 0 ] || die "the list $LIST names no file"

declare -A have=()
while IFS=$'\t' read -r got file; do have["$file"]="$got"; done < <(checksums steps targets)
need=()
for i in "${!paths[@]}"; do
  [ "${have[${targets[$i]}]:-}" = "${sums[$i]}" ] || need+=("$i")
done
present=$((total - ${#need[@]}))

# One curl for all downloads, and one command for each later step over all files: hundreds
# of small files, each with processes of its own, would cost more than the transfers. Files
# taken as they are go straight into a tree beside the data; the others are prepared into it.
# A failed transfer leaves no file or a short one, which the checksums catch.
failed=0
fetched=0
if [ ${#need[@]} -gt 0 ]; then
  TREE="$WORK/tree"
  mkdir -p "$WORK/dl" "$TREE"
  for i in "${need[@]}"; do
    if [ "${steps[$i]}" = file ]; then out="$TREE/${paths[$i]}"; else out="$WORK/dl/$i"; fi
    printf 'url = "%s"\noutput = "%s"\n' "${urls[$i]}" "$out"
  done >"$WORK/curl.conf"
  curl -sSL --fail --retry 3 --create-dirs --parallel --parallel-max 4 -K "$WORK/curl.conf" 2>"$WORK/curl.err" || true
  ready_steps=() ready_files=() ready=()
  for i in "${need[@]}"; do
    out="$TREE/${paths[$i]}"
    if [ "${steps[$i]}" != file ] && [ -f "$WORK/dl/$i" ]; then
      mkdir -p "$(dirname "$out")"
      if ! prepare "${steps[$i]}" "$WORK/dl/$i" "$out" 2>"$WORK/prepare.err"; then
        echo "fetch-data: FAILED ${paths[$i]}: the download from ${urls[$i]} could not be prepared (${steps[$i]}): $(head -1 "$WORK/prepare.err")" >&2
        failed=$((failed + 1))
        rm -f "$out"
        continue
      fi
    fi
    if [ -f "$out" ]; then
      ready+=("$i") ready_steps+=("${steps[$i]}") ready_files+=("$out")
    else
      echo "fetch-data: FAILED ${paths[$i]}: cannot download ${urls[$i]}" >&2
      failed=$((failed + 1))
    fi
  done
  declare -A got=()
  while IFS=$'\t' read -r sum file; do got["$file"]="$sum"; done < <(checksums ready_steps ready_files)
  bad=()
  for i in "${ready[@]}"; do
    out="$TREE/${paths[$i]}"
    if [ "${got[$out]:-}" != "${sums[$i]}" ]; then
      echo "fetch-data: FAILED ${paths[$i]}: checksum ${got[$out]:-none}, expected ${sums[$i]} (from ${urls[$i]}); nothing replaced" >&2
      failed=$((failed + 1))
      bad+=("$out")
    else
      fetched=$((fetched + 1))
    fi
  done
  [ ${#bad[@]} -eq 0 ] || rm -f -- "${bad[@]}"
  # Only checked files are left in the tree. It lies on the data directory's file system, so
  # hard links put them in place without copying.
  [ "$fetched" -eq 0 ] || cp -al --remove-destination "$TREE/." "$DIR/"
fi

echo "fetch-data: $total files in $DIR: $present already there, $fetched fetched, $failed failed"
[ "$failed" -eq 0 ]
