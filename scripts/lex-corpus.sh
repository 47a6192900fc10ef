#!/bin/sh
# Lexes every .rs file under a folder with `morvith-expand --tokens` and fails if any file that
# is not a listed expected failure does not lex, or if an expected failure lexes.
# Expected failures: scripts/lex-corpus-expected-failures.txt, one `PATH  # reason` a line, PATH
# relative to FOLDER (rustc's own tests of invalid input, when FOLDER is a whole rustc source
# tree; the standard library under library/ has none).
# usage: scripts/lex-corpus.sh MORVITH_EXPAND FOLDER
#   e.g. scripts/lex-corpus.sh build/morvith-expand /usr/src/rustc-1.63.0/library
set -u
expand=$1
root=$2
here=$(cd "$(dirname "$0")" && pwd)
expected="$here/lex-corpus-expected-failures.txt"

total=0
lexed=0
failed=0
expected_failed=0
list=$(mktemp)
listed=$(mktemp)
trap 'rm -f "$list" "$listed"' EXIT
[ -f "$expected" ] && sed -e 's/[[:space:]]*#.*$//' -e '/^$/d' "$expected" > "$listed"
find "$root" -name '*.rs' -type f | LC_ALL=C sort > "$list"
while IFS= read -r file; do
  total=$((total + 1))
  rel=${file#"$root"/}
  if err=$("$expand" --tokens "$file" 2>&1 >/dev/null); then
    if grep -qxF "$rel" "$listed"; then
      echo "lexed but listed as an expected failure: $rel"
      failed=$((failed + 1))
    else
      lexed=$((lexed + 1))
    fi
  elif grep -qxF "$rel" "$listed"; then
    expected_failed=$((expected_failed + 1))
  else
    echo "$err"
    failed=$((failed + 1))
  fi
done < "$list"
echo "$total files: $lexed lexed, $expected_failed expected failures, $failed unexpected results"
[ "$failed" -eq 0 ]
