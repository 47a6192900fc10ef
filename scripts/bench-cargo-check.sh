#!/usr/bin/env bash
# The user-visible cost of the macros: `cargo check` of a generated crate whose functions, impl
# blocks and modules carry the attributes, against the same crate with an identity macro under
# the same attribute names (a tiny proc-macro crate generated here), and the same crate with no
# attributes at all. Everything lives in a throwaway directory; the repository is only read.
#
#   scripts/bench-cargo-check.sh [RUNS]
#
# Environment: FNS free functions, IMPLS impl blocks and MODS modules of METHODS functions each,
# one module specialized for 3 feature sets, every body about BODY_STMTS * 46 token trees
# (defaults: 300, 30, 30, 10, 12). KEEP=1 keeps the directory.
#
# Each crate is checked once to build its dependencies (for morvith_derive that includes the C++
# engine, reported as the cold time), then RUNS times (default 5) after touching its source, the
# three crates in turn, with incremental compilation off so every run expands and checks the
# whole crate. The macro crates
# are compiled in cargo's dev profile, as a user's `cargo check` compiles them.
set -euo pipefail

RUNS=${1:-5}
FNS=${FNS:-300}
IMPLS=${IMPLS:-30}
MODS=${MODS:-30}
METHODS=${METHODS:-10}
BODY_STMTS=${BODY_STMTS:-12}
REPO=$(cd "$(dirname "$0")/.." && pwd)

if [[ -x "$HOME/.cargo/bin/cargo" ]]; then CARGO="$HOME/.cargo/bin/cargo"; else CARGO=cargo; fi
unset CARGO_TARGET_DIR RUSTFLAGS
export CARGO_INCREMENTAL=0

WORK=$(mktemp -d "${TMPDIR:-/tmp}/morvith-bench.XXXXXX")
if [[ "${KEEP:-0}" != 1 ]]; then trap 'rm -rf "$WORK"' EXIT; fi

# --- generated Rust ------------------------------------------------------------------------

# shellcheck source=scripts/bench-crates.sh
source "$REPO/scripts/bench-crates.sh"
make_identity_macros "$WORK/identity_macros"
make_crate "$WORK/with_morvith" with_morvith "morvith_derive = { path = \"$REPO\" }"
MACROS=morvith_derive crate_source "$ATTR" "$SPECIAL" >"$WORK/with_morvith/src/lib.rs"
make_crate "$WORK/with_identity" with_identity 'identity_macros = { path = "../identity_macros" }'
MACROS=identity_macros crate_source "$ATTR" "$SPECIAL" >"$WORK/with_identity/src/lib.rs"
make_crate "$WORK/plain" plain ""
MACROS="" crate_source "" "" >"$WORK/plain/src/lib.rs"

# --- timing --------------------------------------------------------------------------------

now() { date +%s.%N; }

check() {  # DIR: one `cargo check`, its wall time in seconds on stdout
  local start end
  start=$(now)
  (cd "$1" && "$CARGO" check --offline -q 2>"$WORK/check.log") || {
    cat "$WORK/check.log" >&2
    echo "cargo check failed in $1" >&2
    exit 1
  }
  end=$(now)
  echo "$end - $start" | bc -l
}

# The median and the minimum of the times on stdin.
summary() {
  local sorted
  sorted=$(sort -g)
  echo "$(echo "$sorted" | sed -n "$(((RUNS + 1) / 2))p") $(echo "$sorted" | head -1)"
}

bytes=$(wc -c <"$WORK/with_morvith/src/lib.rs")
printf 'crate: %d fns, %d impls x %d methods, %d modules x %d fns, 1 module x 3 copies x %d fns\n' \
  "$FNS" "$IMPLS" "$METHODS" "$MODS" "$METHODS" "$METHODS"
printf 'body: about %d token trees; source: %d bytes; %d runs each; %s\n' \
  $((BODY_STMTS * 46 + 20)) "$bytes" "$RUNS" "$("$CARGO" --version)"

# Cold checks first (they build the dependencies), then the runs interleaved, so a change in the
# machine's load touches the three crates alike.
CRATES=(plain with_identity with_morvith)
declare -A COLD TIMES
for c in "${CRATES[@]}"; do COLD[$c]=$(check "$WORK/$c"); done
for ((r = 0; r < RUNS; r++)); do
  for c in "${CRATES[@]}"; do
    touch "$WORK/$c/src/lib.rs"
    TIMES[$c]+="$(check "$WORK/$c") "
  done
done
read -r plain_median plain_min < <(echo "${TIMES[plain]}" | tr ' ' '\n' | grep . | summary)
read -r id_median id_min < <(echo "${TIMES[with_identity]}" | tr ' ' '\n' | grep . | summary)
read -r mv_median mv_min < <(echo "${TIMES[with_morvith]}" | tr ' ' '\n' | grep . | summary)
plain_cold=${COLD[plain]} id_cold=${COLD[with_identity]} mv_cold=${COLD[with_morvith]}

printf '\n%-28s %10s %10s %10s\n' "cargo check" "cold (s)" "median (s)" "min (s)"
printf '%-28s %10.3f %10.3f %10.3f\n' "no attributes" "$plain_cold" "$plain_median" "$plain_min"
printf '%-28s %10.3f %10.3f %10.3f\n' "identity macro" "$id_cold" "$id_median" "$id_min"
printf '%-28s %10.3f %10.3f %10.3f\n' "morvith_derive" "$mv_cold" "$mv_median" "$mv_min"
printf '\nmorvith_derive / identity macro: %.2f (median), %.2f (min)\n' \
  "$(echo "$mv_median / $id_median" | bc -l)" "$(echo "$mv_min / $id_min" | bc -l)"
printf 'identity macro / no attributes: %.2f (median), %.2f (min)\n' \
  "$(echo "$id_median / $plain_median" | bc -l)" "$(echo "$id_min / $plain_min" | bc -l)"
[[ "${KEEP:-0}" == 1 ]] && echo "crates kept in $WORK"
exit 0
