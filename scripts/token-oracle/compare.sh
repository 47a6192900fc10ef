#!/bin/sh
# Compares `morvith-expand --tokens FILE` with the tokens rustc gives a macro for the same text.
# usage: scripts/token-oracle/compare.sh MORVITH_EXPAND FILE
# FILE holds tokens only (no shebang); it is pasted into `token_oracle::dump! { ... }`.
set -eu
expand=$1
file=$2
here=$(cd "$(dirname "$0")" && pwd)
work=${TMPDIR:-/tmp}/token-oracle-consumer
mkdir -p "$work/src"
cat > "$work/Cargo.toml" <<TOML
[package]
name = "token_oracle_consumer"
version = "0.0.0"
edition = "2021"
publish = false

[workspace]

[dependencies]
token_oracle = { path = "$here" }
TOML
{
  echo "token_oracle::dump! {"
  cat "$file"
  echo "}"
  echo "fn main() {}"
} > "$work/src/main.rs"
touch "$work/src/main.rs"
TOKEN_ORACLE_OUT="$work/rustc.txt" cargo build --offline -q --manifest-path "$work/Cargo.toml" \
  --target-dir "$work/target" 2>"$work/cargo.err" || {
  cat "$work/cargo.err" >&2
  exit 1
}
"$expand" --tokens "$file" > "$work/morvith.txt"
diff -u "$work/rustc.txt" "$work/morvith.txt"
