#!/usr/bin/env bash
# What a user pays for this crate, side by side in one run with a syn-based macro crate (the
# item parsed as `syn::Item` with syn's full and extra-traits features, printed back with quote;
# Debian's librust-syn-dev) and an identity macro:
#
#   1. a clean `cargo build` of each macro crate, dev profile, at `-j 2` and at all cores: wall
#      and CPU time; and the same of an empty crate that depends on it, as a user builds it;
#   2. on a generated crate of about 5,000 functions with bodies of about 100 token trees (the
#      shape of scripts/bench-crates.sh): the expansion pass (nightly `-Z time-passes`,
#      macro_expand_crate) of each macro minus the identity macro's, per token of the crate;
#   3. on the same crate, rustc's whole `cargo check` time and peak memory with morvith_derive
#      against the hand-expanded crate (the same source expanded by morvith-expand).
#
#   scripts/bench-build-expand.sh [RUNS]     (median of RUNS runs each, default 3)
#
# Environment: MORVITH_EXPAND, the CLI to expand with (else built here with CMake); FNS, IMPLS,
# MODS, METHODS, BODY_STMTS (defaults 2000, 150, 150, 10, 2); MACRO_OPT, an opt-level written as
# `[profile.dev.build-override]` into every crate's manifest (else cargo's default, 0, for every
# macro crate alike); KEEP=1 keeps the directory.
# Everything is built in a throwaway directory from a copy of the package; the repository is
# only read. Needs rustup's stable and nightly toolchains, GNU time and librust-syn-dev.
set -euo pipefail

RUNS=${1:-3}
FNS=${FNS:-2000}
IMPLS=${IMPLS:-150}
MODS=${MODS:-150}
METHODS=${METHODS:-10}
BODY_STMTS=${BODY_STMTS:-2}
REPO=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/offline-registry.sh
source "$REPO/scripts/offline-registry.sh"
CORES=$(nproc)

if [[ -x "$HOME/.cargo/bin/cargo" ]]; then CARGO="$HOME/.cargo/bin/cargo"; else CARGO=cargo; fi
for need in /usr/bin/time "$registry"/syn-1.*; do
  [[ -e "$need" ]] || {
    echo "missing $need (apt-get install time librust-syn-dev)" >&2
    exit 1
  }
done
unset CARGO_TARGET_DIR RUSTFLAGS RUSTC_WRAPPER
export CARGO_INCREMENTAL=0

WORK=$(mktemp -d "${TMPDIR:-/tmp}/morvith-bench.XXXXXX")
if [[ "${KEEP:-0}" != 1 ]]; then trap 'rm -rf "$WORK"' EXIT; fi

# Debian's crates stand in for crates.io, offline.
write_offline_config "$WORK"

# --- the three macro crates --------------------------------------------------------------------

# shellcheck source=scripts/bench-crates.sh
source "$REPO/scripts/bench-crates.sh"
make_identity_macros "$WORK/identity_macros"
make_proc_macro_crate "$WORK/syn_macros" syn_macros \
  "$(printf 'syn = { version = "1", features = ["full", "extra-traits"] }\nquote = "1"')" <<'RUST'
extern crate proc_macro;
use proc_macro::TokenStream;

fn reparse(item: TokenStream) -> TokenStream {
    match syn::parse::<syn::Item>(item) {
        Ok(item) => quote::quote!(#item).into(),
        Err(e) => e.to_compile_error().into(),
    }
}

#[proc_macro_attribute]
pub fn unsafe_target_feature(_args: TokenStream, item: TokenStream) -> TokenStream {
    reparse(item)
}

#[proc_macro_attribute]
pub fn unsafe_target_feature_specialize(_args: TokenStream, item: TokenStream) -> TokenStream {
    reparse(item)
}
RUST
# The package as cargo ships it: manifest (without the repository's test and bench targets),
# build script, sources.
(cd "$REPO" && "$CARGO" package --offline --no-verify --allow-dirty --quiet \
  --target-dir "$WORK/package-target")
tar -xzf "$WORK"/package-target/package/morvith_derive-*.crate -C "$WORK"
mv "$WORK"/morvith_derive-*/ "$WORK/morvith_derive"

# The profile every macro crate is built with, the same for all.
with_profile() {  # DIR...
  [[ -z "${MACRO_OPT:-}" ]] && return 0
  for dir in "$@"; do
    printf '\n[profile.dev.build-override]\nopt-level = %s\n' "$MACRO_OPT" >>"$dir/Cargo.toml"
  done
}
with_profile "$WORK/identity_macros" "$WORK/syn_macros" "$WORK/morvith_derive"
# A user builds a macro crate as a dependency, with cargo's build-override profile (no debug
# information by default); built as the root package it gets the dev profile's.
for c in identity_macros syn_macros morvith_derive; do
  make_crate "$WORK/uses_$c" "uses_$c" "$c = { path = \"../$c\" }"
  touch "$WORK/uses_$c/src/lib.rs"
  with_profile "$WORK/uses_$c"
done

# --- 1. clean builds ---------------------------------------------------------------------------

median() { sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

declare -A WALL CPU
MACRO_CRATES=(identity_macros syn_macros morvith_derive)
BUILT=("${MACRO_CRATES[@]}" uses_identity_macros uses_syn_macros uses_morvith_derive)
for ((r = 0; r < RUNS; r++)); do
  for jobs in 2 "$CORES"; do
    for c in "${BUILT[@]}"; do
      rm -rf "$WORK/$c/target"
      (cd "$WORK/$c" && /usr/bin/time -f "%e %U %S" -o "$WORK/time.txt" \
        "$CARGO" build -q -j "$jobs" 2>"$WORK/build.log") || {
        cat "$WORK/build.log" >&2
        exit 1
      }
      read -r wall user sys <"$WORK/time.txt"
      WALL[$c.$jobs]+="$wall "
      CPU[$c.$jobs]+="$(echo "$user + $sys" | bc -l) "
    done
  done
done
for key in "${!WALL[@]}"; do
  WALL[$key]=$(echo "${WALL[$key]}" | tr ' ' '\n' | grep . | median)
  CPU[$key]=$(echo "${CPU[$key]}" | tr ' ' '\n' | grep . | median)
done

# --- 2. and 3. the generated crate -------------------------------------------------------------

if [[ -z "${MORVITH_EXPAND:-}" ]]; then
  cmake -S "$REPO" -B "$WORK/cli" -DCMAKE_BUILD_TYPE=Release -DMORVITH_TESTS=OFF >"$WORK/cli.log"
  cmake --build "$WORK/cli" -j 4 --target morvith-expand >>"$WORK/cli.log"
  MORVITH_EXPAND="$WORK/cli/morvith-expand"
fi

make_crate "$WORK/with_morvith" with_morvith 'morvith_derive = { path = "../morvith_derive" }'
MACROS=morvith_derive crate_source "$ATTR" "$SPECIAL" >"$WORK/with_morvith/src/lib.rs"
make_crate "$WORK/with_identity" with_identity 'identity_macros = { path = "../identity_macros" }'
MACROS=identity_macros crate_source "$ATTR" "$SPECIAL" >"$WORK/with_identity/src/lib.rs"
make_crate "$WORK/with_syn" with_syn 'syn_macros = { path = "../syn_macros" }'
MACROS=syn_macros crate_source "$ATTR" "$SPECIAL" >"$WORK/with_syn/src/lib.rs"
make_crate "$WORK/hand_expanded" hand_expanded ""
with_profile "$WORK/with_morvith" "$WORK/with_identity" "$WORK/with_syn" "$WORK/hand_expanded"
grep -v '^use morvith_derive::' "$WORK/with_morvith/src/lib.rs" >"$WORK/unexpanded.rs"
"$MORVITH_EXPAND" "$WORK/unexpanded.rs" >"$WORK/hand_expanded/src/lib.rs"
# Token trees of the crate, nested ones included (a group counts once, at its opening).
TOKENS=$("$MORVITH_EXPAND" --tokens "$WORK/with_morvith/src/lib.rs" | grep -cv ' close')

# rustc of the measured crate runs under GNU time and with -Z time-passes; its dependencies
# build normally.
cat >"$WORK/rustc-wrapper" <<'EOF'
#!/usr/bin/env bash
rustc=$1
shift
for arg in "$@"; do
  if [[ "$arg" == "$BENCH_CRATE" ]]; then
    exec /usr/bin/time -f "%e %M" -o "$BENCH_OUT.time" "$rustc" "$@" -Z time-passes \
      2>"$BENCH_OUT.passes"
  fi
done
exec "$rustc" "$@"
EOF
chmod +x "$WORK/rustc-wrapper"

declare -A EXPAND EXPAND_MIN CHECK PEAK
CRATES=(with_identity with_syn with_morvith hand_expanded)
# No unstable features for anyone: proc-macro2 would otherwise turn on nightly-only ones that
# today's nightly no longer has.
check() {  # CRATE: one nightly `cargo check`, the crate's rustc measured
  (cd "$WORK/$1" && RUSTFLAGS=-Zallow-features= BENCH_CRATE="$1" BENCH_OUT="$WORK/$1" RUSTC_WRAPPER="$WORK/rustc-wrapper" \
    "$CARGO" +nightly check -q 2>"$WORK/check.log") || {
    cat "$WORK/check.log" "$WORK/$1.passes" >&2
    echo "cargo check failed in $1" >&2
    exit 1
  }
}
for c in "${CRATES[@]}"; do check "$c"; done  # dependencies
for ((r = 0; r < RUNS; r++)); do
  for c in "${CRATES[@]}"; do
    touch "$WORK/$c/src/lib.rs"
    check "$c"
    EXPAND[$c]+="$(sed -n 's/^time: *\([0-9.]*\);.*macro_expand_crate$/\1/p' "$WORK/$c.passes") "
    read -r wall peak <"$WORK/$c.time"
    CHECK[$c]+="$wall "
    PEAK[$c]+="$peak "
  done
done
for c in "${CRATES[@]}"; do
  EXPAND_MIN[$c]=$(echo "${EXPAND[$c]}" | tr ' ' '\n' | grep . | sort -g | head -n 1)
  EXPAND[$c]=$(echo "${EXPAND[$c]}" | tr ' ' '\n' | grep . | median)
  CHECK[$c]=$(echo "${CHECK[$c]}" | tr ' ' '\n' | grep . | median)
  PEAK[$c]=$(echo "${PEAK[$c]}" | tr ' ' '\n' | grep . | median)
done

# --- report ------------------------------------------------------------------------------------

ratio() { echo "($1) / ($2)" | bc -l; }
echo "machine: $CORES cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
echo "$("$CARGO" --version); $("$CARGO" +nightly --version); median of $RUNS runs;" \
  "build-override opt-level ${MACRO_OPT:-0 (default)}"
echo
clean_builds() {  # TITLE PREFIX: one table of clean builds
  printf '%-34s %11s %11s %11s %11s\n' "$1" "-j 2 wall" "-j 2 CPU" "-j $CORES wall" "-j $CORES CPU"
  for c in "${MACRO_CRATES[@]}"; do
    printf '%-34s %10.2fs %10.2fs %10.2fs %10.2fs\n' "$c" "${WALL[$2$c.2]}" "${CPU[$2$c.2]}" \
      "${WALL[$2$c.$CORES]}" "${CPU[$2$c.$CORES]}"
  done
  printf '%-34s %11.2f %11.2f %11.2f %11.2f\n' "morvith_derive / syn_macros" \
    "$(ratio "${WALL[${2}morvith_derive.2]}" "${WALL[${2}syn_macros.2]}")" \
    "$(ratio "${CPU[${2}morvith_derive.2]}" "${CPU[${2}syn_macros.2]}")" \
    "$(ratio "${WALL[${2}morvith_derive.$CORES]}" "${WALL[${2}syn_macros.$CORES]}")" \
    "$(ratio "${CPU[${2}morvith_derive.$CORES]}" "${CPU[${2}syn_macros.$CORES]}")"
}
clean_builds "clean cargo build, dev profile" ""
echo
clean_builds "clean build of a crate using it" uses_
echo
printf 'generated crate: %d fns, %d impls x %d, %d modules x %d, 1 specialized x %d; %d tokens\n' \
  "$FNS" "$IMPLS" "$METHODS" "$MODS" "$METHODS" "$METHODS" "$TOKENS"
# The minimum as well: on a shared machine it is the steadier estimate of the cost.
printf '%-34s %11s %11s %13s %13s\n' "expansion (macro_expand_crate)" "total" "- identity" \
  "per token" "(minimum)"
base=${EXPAND[with_identity]}
base_min=${EXPAND_MIN[with_identity]}
for c in with_identity with_syn with_morvith; do
  own=$(echo "${EXPAND[$c]} - $base" | bc -l)
  own_min=$(echo "${EXPAND_MIN[$c]} - $base_min" | bc -l)
  printf '%-34s %10.3fs %10.3fs %10.3fus %10.3fus\n' "$c" "${EXPAND[$c]}" "$own" \
    "$(echo "$own * 1000000 / $TOKENS" | bc -l)" "$(echo "$own_min * 1000000 / $TOKENS" | bc -l)"
done
printf '%-34s %11s %11.3f %13s %10.3f\n' "with_morvith / with_syn" "" \
  "$(ratio "${EXPAND[with_morvith]} - $base" "${EXPAND[with_syn]} - $base")" "" \
  "$(ratio "${EXPAND_MIN[with_morvith]} - $base_min" "${EXPAND_MIN[with_syn]} - $base_min")"

echo
printf '%-34s %11s %11s\n' "rustc of the crate (cargo check)" "wall" "peak RSS"
for c in hand_expanded with_morvith with_identity; do
  printf '%-34s %10.2fs %8d MB\n' "$c" "${CHECK[$c]}" $((PEAK[$c] / 1024))
done
printf '%-34s %11.2f %11.2f\n' "with_morvith / hand_expanded" \
  "$(ratio "${CHECK[with_morvith]}" "${CHECK[hand_expanded]}")" \
  "$(ratio "${PEAK[with_morvith]}" "${PEAK[hand_expanded]}")"
[[ "${KEEP:-0}" == 1 ]] && echo "crates kept in $WORK"
exit 0
