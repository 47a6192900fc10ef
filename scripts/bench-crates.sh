#!/usr/bin/env bash
# The generated crates the benchmarks compare, sourced by scripts/bench-cargo-check.sh and
# scripts/bench-build-expand.sh. The shape comes from FNS free functions, IMPLS impl blocks and
# MODS modules of METHODS functions each, one module specialized for 3 feature sets, every body
# about BODY_STMTS * 46 + 20 token trees; MACROS names the macro crate the source imports from.

body() {
  echo "        let mut acc = 0u64;"
  echo "        for i in 0..xs.len() {"
  for ((s = 0; s < BODY_STMTS; s++)); do
    echo "            let v = xs[i].wrapping_mul(k) ^ (i as u64).rotate_left($((s % 63 + 1)));"
    echo "            if v % 3 == 0 { acc = acc.wrapping_add(v >> 1); } else { acc ^= v; }"
  done
  echo "        }"
  echo "        acc.wrapping_add(k)"
}

# fn NAME RECEIVER: one function with the shared body.
function_item() {
  echo "    /// Sums with a twist."
  echo "    #[inline]"
  echo "    pub fn $1($2xs: &[u64], k: u64) -> u64 {"
  body
  echo "    }"
}

# The crate source; $1 is the attribute text put before each annotated item ("" for none), $2
# the same for the specialized module.
crate_source() {
  local attr=$1 special=$2
  echo "#![allow(clippy::all)]"
  [[ -n "$attr" ]] && echo "use ${MACROS}::{unsafe_target_feature, unsafe_target_feature_specialize};"
  for ((f = 0; f < FNS; f++)); do
    [[ -n "$attr" ]] && echo "$attr"
    function_item "free_$f" ""
  done
  for ((i = 0; i < IMPLS; i++)); do
    echo "pub struct Summer$i(pub u64);"
    [[ -n "$attr" ]] && echo "$attr"
    echo "impl Summer$i {"
    for ((m = 0; m < METHODS; m++)); do function_item "method_$m" "&self, "; done
    echo "}"
  done
  for ((i = 0; i < MODS; i++)); do
    [[ -n "$attr" ]] && echo "$attr"
    echo "pub mod kernels_$i {"
    for ((m = 0; m < METHODS; m++)); do function_item "kernel_$m" ""; done
    echo "}"
  done
  [[ -n "$special" ]] && echo "$special"
  echo "pub mod special {"
  for ((m = 0; m < METHODS; m++)); do function_item "kernel_$m" ""; done
  echo "}"
}

# The attributes every annotated crate carries.
ATTR='#[unsafe_target_feature("avx2")]'
SPECIAL='#[unsafe_target_feature_specialize("sse2", "avx2, fma", conditional("fma", unix))]'

make_crate() {  # DIR NAME DEPENDENCY-LINES
  mkdir -p "$1/src"
  printf '[package]\nname = "%s"\nversion = "0.1.0"\nedition = "2021"\n\n[dependencies]\n%s\n' \
    "$2" "$3" >"$1/Cargo.toml"
}

make_proc_macro_crate() {  # DIR NAME DEPENDENCY-LINES; the source comes on stdin
  make_crate "$1" "$2" "$3"
  printf '\n[lib]\nproc-macro = true\n' >>"$1/Cargo.toml"
  cat >"$1/src/lib.rs"
}

# The identity macros: every attribute returns its item untouched.
make_identity_macros() {  # DIR
  make_proc_macro_crate "$1" identity_macros "" <<'RUST'
extern crate proc_macro;
use proc_macro::TokenStream;

#[proc_macro_attribute]
pub fn unsafe_target_feature(_args: TokenStream, item: TokenStream) -> TokenStream {
    item
}

#[proc_macro_attribute]
pub fn unsafe_target_feature_specialize(_args: TokenStream, item: TokenStream) -> TokenStream {
    item
}
RUST
}
