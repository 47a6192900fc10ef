#!/usr/bin/env bash
# Ties morvith-expand to the macros: every run-pass program (tests/run_pass) is expanded twice by
# rustc (`-Zunpretty=expanded`, which every rustc accepts under RUSTC_BOOTSTRAP=1), once as
# written with the macro crate and once after morvith-expand has expanded each file, and the two
# results must lex to the same tokens. Going through rustc on both sides leaves out what only the
# printer changes (layout, doc comments as attributes, `cfg` stripping, other macros), and
# `#[test]`, `line!()` and `column!()` are dropped first, so no line number differs.
# What morvith-expand leaves for rustc must be uses it cannot see: a macro name outside every
# `use`, macro call and `macro_rules!` body fails the check too.
#
#   scripts/cli-vs-macro.sh MORVITH_EXPAND
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
expand="$(realpath "$1")"
if [ -x "$HOME/.cargo/bin/cargo" ]; then export PATH="$HOME/.cargo/bin:$PATH"; fi
work="$(mktemp -d "${TMPDIR:-/tmp}/morvith-cli-vs-macro.XXXXXX")"
trap 'rm -rf "$work"' EXIT

cargo build --offline --lib -q --manifest-path "$root/Cargo.toml"
macro_lib="${CARGO_TARGET_DIR:-$root/target}/debug/libmorvith_derive.so"

# expanded DIR OUT: rustc's expansion of DIR/main.rs.
expanded() {
  RUSTC_BOOTSTRAP=1 rustc --edition 2021 --crate-type lib --crate-name run_pass \
    -Zunpretty=expanded --extern morvith_derive="$macro_lib" "$1/main.rs" >"$2" 2>"$2.err" || {
    cat "$2.err" >&2
    echo "cli-vs-macro: rustc cannot expand $1" >&2
    exit 1
  }
}
# The tokens of a file, one per line, without their positions.
tokens() { "$expand" --tokens "$1" | cut -d' ' -f2-; }

for side in macro cli; do
  mkdir "$work/$side"
  cp "$root"/tests/run_pass/*.rs "$work/$side/"
  sed -i -e 's/^\([[:space:]]*\)#\[test\]$/\1/' -e 's/\b\(line\|column\)!()/0u32/g' \
    "$work/$side"/*.rs
done
for file in "$work"/cli/*.rs; do
  "$expand" --no-rustfmt "$file" >"$file.out"
  mv "$file.out" "$file"
  tokens "$file" | python3 -c '
import sys
# Lines "KIND TEXT". An attribute name, or `dispatch` before `!`, may stay only in a `use`, a
# macro call or a macro_rules! body.
names = {"unsafe_target_feature", "unsafe_target_feature_specialize"}
lines = [line.rstrip("\n").partition(" ")[::2] for line in sys.stdin]
stack, left, in_use = [], [], False
for n, (kind, text) in enumerate(lines):
    if kind == "ident" and text == "use":
        in_use = True
    elif kind == "punct-alone" and text == ";":
        in_use = False
    if kind.startswith("open"):
        before = lines[max(n - 2, 0):n]
        is_macro = (before[-1:] == [("punct-alone", "!")] or
                    (len(before) == 2 and before[0] == ("punct-alone", "!") and before[1][0] == "ident"))
        stack.append(is_macro or (stack[-1] if stack else False))
    elif kind.startswith("close"):
        stack.pop()
    elif kind == "ident" and not in_use and not (stack and stack[-1]) and (
            text in names or (text == "dispatch" and lines[n + 1:n + 2] == [("punct-alone", "!")])):
        left.append("%s (token %d)" % (text, n + 1))
if left:
    sys.exit("left unexpanded: " + ", ".join(left))
' || { echo "cli-vs-macro: $(basename "$file")" >&2; exit 1; }
done

expanded "$work/macro" "$work/macro.rs"
expanded "$work/cli" "$work/cli.rs"
tokens "$work/macro.rs" >"$work/macro.tokens"
tokens "$work/cli.rs" >"$work/cli.tokens"
if ! diff -u "$work/macro.tokens" "$work/cli.tokens" >"$work/diff"; then
  head -n 80 "$work/diff"
  echo "cli-vs-macro: the CLI's expansion of tests/run_pass differs from the macros' (- macros, + CLI)" >&2
  exit 1
fi
echo "cli-vs-macro: tests/run_pass gives the same $(wc -l <"$work/macro.tokens") tokens"
