#!/usr/bin/env bash
# Proves the macros on real crates nobody here wrote: copies Debian's sources of each crate,
# puts `#[morvith_derive::unsafe_target_feature("sse2")]` on every function, impl block and
# inline module the engine accepts (sse2 is always on for x86_64, so every wrapper is sound to
# call), then builds the crate and runs its tests with and without the annotations. Only what
# the engine refuses by its own rules goes unannotated (a refused module has its items
# annotated one by one instead), and the blocks scripts/real-crates-skip.txt names, each a case
# of one of README's known limits, which are reported; everything else must compile and pass the
# same tests, compared test by test. Then morvith-expand's expansion of the annotated library
# must give rustc the same tokens as the macros (scripts/cli-vs-macro.sh).
#
#   scripts/real-crates.sh [CRATE[+FEATURE,...]...]      (default: the crates below)
#
# Environment: MORVITH_REAL_BUILD_DIR (cmake folder of morvith-expand, default build-real/).
# Missing crates are installed with `apt-get install librust-NAME-dev` when running as root.
# Dependencies come from Debian's registry (/usr/share/cargo/registry); dev-dependencies it
# lacks are dropped from both copies, and when some test targets then do not build, both copies
# run the targets that build without the macros. The copies, logs and build folder are private to the run and
# removed at its end. Exits non-zero when a crate does not build or loses a passing test with
# the macros, or cannot be tested without them.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [ -x "$HOME/.cargo/bin/cargo" ]; then export PATH="$HOME/.cargo/bin:$PATH"; fi
# shellcheck source=scripts/offline-registry.sh
. "$root/scripts/offline-registry.sh"
build="${MORVITH_REAL_BUILD_DIR:-$root/build-real}"
work="$(mktemp -d "${TMPDIR:-/tmp}/morvith-real-crates.XXXXXX")"
trap 'rm -rf "$work"' EXIT
export CARGO_TARGET_DIR="$work/target"
crates=("$@")
[ ${#crates[@]} -gt 0 ] || crates=(adler aho-corasick blake2b_simd crc32fast itoa memchr
  ppv-lite86 regex-syntax rustc-demangle sha2 smallvec strsim hashbrown nom itertools either
  bytecount+runtime-dispatch-simd)
attr='#[morvith_derive::unsafe_target_feature("sse2")]'
helper() { python3 "$root/scripts/real_crates.py" "$@"; }

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 4)" --target morvith-expand >/dev/null
expand="$build/morvith-expand"

# Both copies of every crate sit under $work, so this one config serves them all.
write_offline_config "$work"

# The newest Debian copy of a crate: NAME-VERSION under the registry.
crate_dir() {
  find "$registry" -maxdepth 1 -name "$1-[0-9]*" | sort -V | tail -n 1
}

# Runs `cargo test` in $1 with the target selection $2, output to $3; prints what happened.
run_tests() {
  local dir="$1" sel="$2" log="$3"
  # shellcheck disable=SC2086 # the selection is several words
  # Every target runs, failing ones or not, so that each test is compared.
  if (cd "$dir" && cargo test --offline --no-fail-fast $sel) >"$log" 2>&1; then
    echo passed
  elif grep -E '^error(\[E[0-9]+\])?:|could not compile' "$log" | grep -qvE '^error: [0-9]* ?targets? failed|^error: test failed'; then
    echo "does not build"
  else
    echo "has failing tests"
  fi
}

status=0
for entry in "${crates[@]}"; do
  name="${entry%%+*}"
  features=""
  [ "$name" = "$entry" ] || features="--features ${entry#*+}"
  src="$(crate_dir "$name")"
  if [ -z "$src" ] && [ "$(id -u)" = 0 ]; then
    apt-get install -y "librust-${name//_/-}-dev" >/dev/null 2>&1 || true
    src="$(crate_dir "$name")"
  fi
  if [ -z "$src" ]; then
    echo "== $name: not in $registry (apt-get install librust-${name//_/-}-dev)"
    status=1
    continue
  fi
  base="$work/$(basename "$src")"
  mkdir -p "$base"
  cp -r "$src" "$base/plain"
  cp -r "$src" "$base/macros"
  rm -f "$base/plain/.cargo-checksum.json" "$base/macros/.cargo-checksum.json"
  { read -r dropped; read -r edition; } < <(helper manifest "$base/plain/Cargo.toml")
  helper manifest "$base/macros/Cargo.toml" "$root" >/dev/null
  helper annotate "$expand" "$base/macros" "$attr" "$base/annotations.jsonl" \
    "$root/scripts/real-crates-skip.txt" "$name"
  [ "$edition" != 2015 ] || helper extern-crate "$expand" "$base/macros"

  sel="--lib --tests $features"
  plain="$(run_tests "$base/plain" "$sel" "$base/plain.log")"
  if [ "$plain" = "does not build" ]; then
    # Some targets need a dropped dev-dependency: both copies run the targets that build without
    # the macros.
    sel=""
    for target in --lib $(helper test-targets "$base/plain" | sed 's/^/--test=/'); do
      # shellcheck disable=SC2086 # the features are several words
      if (cd "$base/plain" && cargo test --offline --no-run $features "$target") >/dev/null 2>&1; then
        sel="$sel $target"
      fi
    done
    sel="${sel# } $features"
    plain="$(run_tests "$base/plain" "$sel" "$base/plain.log")"
  fi
  macros="$(run_tests "$base/macros" "$sel" "$base/macros.log")"
  { read -r pp pf pi; read -r _; } < <(helper tests "$base/plain.log")
  { read -r mp mf mi; read -r _; } < <(helper tests "$base/macros.log")
  # The tests passing only without the macros; a comparison that fails to run fails the crate.
  if lost="$(helper compare "$base/plain.log" "$base/macros.log")"; then
    lost=""
  else
    lost="${lost:-the test-by-test comparison did not run}"
  fi
  echo "== $(basename "$src") (edition $edition; cargo test $sel; dev-dependencies dropped: $dropped)"
  helper summary "$base/annotations.jsonl"
  echo "  annotations in the tested build: $(grep -roF --include='*.rs' "$attr" "$base/macros" | wc -l)"
  echo "  without macros: $plain, $pp passed, $pf failed, $pi ignored"
  echo "  with macros:    $macros, $mp passed, $mf failed, $mi ignored"
  if [ "$plain" = "does not build" ]; then
    echo "  no baseline: the crate does not build here without the macros:"
    grep -E '^error' "$base/plain.log" | sort | uniq -c | sort -rn | head -n 10 | sed 's/^/    /'
    status=1
  elif [ "$macros" = "does not build" ] || [ -n "$lost" ] || [ "$pp" = 0 ]; then
    echo "  the macros broke this crate (or it has no passing test to compare):"
    grep -E -A 6 '^error' "$base/macros.log" | head -n 60 | sed 's/^/    /'
    [ -z "$lost" ] || { echo "    passing only without macros:"; sed 's/^/      /' <<<"$lost"; }
    status=1
  elif bash "$root/scripts/cli-vs-macro.sh" "$expand" "$base/macros" >"$base/cli.log" 2>&1; then
    echo "  morvith-expand: $(tail -n 1 "$base/cli.log" | sed "s/.* gives/gives/")"
  else
    # Last, as it expands the annotated copy's sources in place.
    echo "  morvith-expand and the macros differ:"
    head -n 60 "$base/cli.log" | sed 's/^/    /'
    status=1
  fi
done
exit "$status"
