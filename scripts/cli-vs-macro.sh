#!/usr/bin/env bash
# Ties morvith-expand to the macros: rustc expands a program twice (`-Zunpretty=expanded`, which
# every rustc accepts under RUSTC_BOOTSTRAP=1), once as written with the macro crate and once
# after morvith-expand has expanded each of its files, and the two results must lex to the same
# tokens. Going through rustc on both sides leaves out what only the printer changes (layout, doc
# comments as attributes, `cfg` stripping, other macros); `#[test]`, `line!()` and `column!()`
# are dropped first, so no line number differs, and lints are capped (the expanded text's
# `unsafe` is the user's own to `#![forbid(unsafe_code)]`, the macros' is not).
# What morvith-expand leaves for rustc must be uses it cannot see: an attribute name, or
# `dispatch` before `!`, outside every `use`, macro call and `macro_rules!` body fails the check.
#
#   scripts/cli-vs-macro.sh MORVITH_EXPAND             every run-pass program (tests/run_pass)
#   scripts/cli-vs-macro.sh MORVITH_EXPAND CRATE_DIR   the library of a crate whose manifest
#                                                      depends on morvith_derive (its sources are
#                                                      expanded in place; cargo runs offline)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
expand="$(realpath "$1")"
crate="${2:-}"
if [ -x "$HOME/.cargo/bin/cargo" ]; then export PATH="$HOME/.cargo/bin:$PATH"; fi
work="$(mktemp -d "${TMPDIR:-/tmp}/morvith-cli-vs-macro.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# The tokens of a file, one per line, without their positions.
tokens() { "$expand" --tokens "$1" | cut -d' ' -f2-; }

# Drops what carries a line number.
without_lines() {
  sed -i -e 's/^\([[:space:]]*\)#\[test\]$/\1/' -e 's/\b\(line\|column\)!()/0u32/g' "$@"
}

# Expands FILE in place with morvith-expand and checks what it left.
expand_in_place() {
  "$expand" --no-rustfmt "$1" >"$1.expanded"
  mv "$1.expanded" "$1"
  # shellcheck disable=SC2016 # the program is Python
  tokens "$1" | python3 -c '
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
' || {
    echo "cli-vs-macro: $1" >&2
    exit 1
  }
}

# The tokens compared: the spacing of `#` is dropped, as only the printer sets it (rustc prints a
# doc comment that went through a macro as `#![doc = ".."]`, whose `#` lexes joint, and one read
# from the source as `//!`, whose `#` lexes alone), and no token `#` starts joins it to the next.
compared_tokens() { tokens "$1" | sed 's/^punct-joint #$/punct-alone #/'; }

# compare WHAT MACRO_TEXT CLI_TEXT
compare() {
  compared_tokens "$2" >"$work/macro.tokens"
  compared_tokens "$3" >"$work/cli.tokens"
  if ! diff -u "$work/macro.tokens" "$work/cli.tokens" >"$work/diff"; then
    head -n 80 "$work/diff"
    echo "cli-vs-macro: the CLI's expansion of $1 differs from the macros' (- macros, + CLI)" >&2
    exit 1
  fi
  echo "cli-vs-macro: $1 gives the same $(wc -l <"$work/macro.tokens") tokens"
}

if [ -n "$crate" ]; then
  # Every Rust file of the crate; the library's build reads its own.
  mapfile -t files < <(find "$crate" -name target -prune -o -name '*.rs' -print | sort)
  without_lines "${files[@]}"
  lib_expanded() {
    (cd "$crate" && RUSTC_BOOTSTRAP=1 cargo rustc --offline -q --lib -- \
      -Zunpretty=expanded --cap-lints allow) >"$1" 2>"$1.err" || {
      cat "$1.err" >&2
      echo "cli-vs-macro: rustc cannot expand $crate" >&2
      exit 1
    }
  }
  lib_expanded "$work/macro.rs"
  for file in "${files[@]}"; do expand_in_place "$file"; done
  lib_expanded "$work/cli.rs"
  compare "the library of $crate" "$work/macro.rs" "$work/cli.rs"
  exit 0
fi

cargo build --offline --lib -q --manifest-path "$root/Cargo.toml"
macro_lib="${CARGO_TARGET_DIR:-$root/target}/debug/libmorvith_derive.so"
# expanded DIR OUT: rustc's expansion of DIR/main.rs.
expanded() {
  RUSTC_BOOTSTRAP=1 rustc --edition 2021 --crate-type lib --crate-name run_pass \
    -Zunpretty=expanded --cap-lints allow --extern morvith_derive="$macro_lib" "$1/main.rs" >"$2" 2>"$2.err" || {
    cat "$2.err" >&2
    echo "cli-vs-macro: rustc cannot expand $1" >&2
    exit 1
  }
}
for side in macro cli; do
  mkdir "$work/$side"
  cp "$root"/tests/run_pass/*.rs "$work/$side/"
  without_lines "$work/$side"/*.rs
done
for file in "$work"/cli/*.rs; do expand_in_place "$file"; done
expanded "$work/macro" "$work/macro.rs"
expanded "$work/cli" "$work/cli.rs"
compare tests/run_pass "$work/macro.rs" "$work/cli.rs"
