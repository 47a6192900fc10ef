#!/usr/bin/env bash
# Runs every test of the project, one line per stage, stopping at the first failure:
#   - the Debian packages the tests need, those missing only (scripts/install-deps.sh);
#   - the engine's GoogleTest suites, Debug build, in $MORVITH_BUILD_DIR (default build/), then
#     under AddressSanitizer + UndefinedBehaviorSanitizer in $MORVITH_ASAN_BUILD_DIR (default
#     build-asan/), and the C++ format;
#   - the Rust tests through rustc (`cargo test`: wire codec, run-pass programs, compile-fail
#     fixtures, doctests), rustfmt and clippy, and `cargo package` with its verify build;
#   - the crate's minimum Rust: Debian's rustc 1.63 and its cargo build the crate and run the
#     run-pass programs, the unit tests and the doctests, and build the example;
#   - real code nobody here wrote: the standard library's sources lexed, the standard library and
#     a few Debian crates read and printed back, a few Debian crates built and tested through the
#     macros, and the libFuzzer targets run for a minute each;
# and closes with one count of the tests that ran. Each stage's full output goes to a log file,
# shown only when the stage fails. Logs and every other scratch file live in one private folder
# (TMPDIR for everything the stages run) that is removed when the run ends.
# MORVITH_JOBS sets the parallelism (default: the cores this process may use).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
# rustup's toolchain, ahead of any other cargo on PATH (Debian's own is the 1.63 check's).
export HOME="${HOME:-$(getent passwd "$(id -u)" | cut -d: -f6)}"
if [ -x "$HOME/.cargo/bin/cargo" ]; then export PATH="$HOME/.cargo/bin:$PATH"; fi
jobs="${MORVITH_JOBS:-$(nproc 2>/dev/null || echo 4)}"
export CARGO_BUILD_JOBS="$jobs"
build="${MORVITH_BUILD_DIR:-build}"
asan="${MORVITH_ASAN_BUILD_DIR:-build-asan}"

scratch="$(mktemp -d "${TMPDIR:-/tmp}/morvith-tests.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
trap 'exit 130' INT TERM
mkdir "$scratch/logs" "$scratch/tmp"
export TMPDIR="$scratch/tmp"

stage_number=0
stage_log=""
# Logs of the test runners, for the closing count.
ctest_logs=()
cargo_test_logs=()
# stage NAME COMMAND...: runs COMMAND (errexit on) with its output in a log file, $stage_log;
# prints one line, or on failure the whole log, and stops the run.
stage() {
  local name=$1
  shift
  stage_number=$((stage_number + 1))
  stage_log="$scratch/logs/$stage_number.log"
  local log=$stage_log
  printf '%-56s' "$name"
  local start=$SECONDS
  # In the background, not as an `if` condition, so that errexit holds inside the command.
  ("$@") >"$log" 2>&1 </dev/null &
  if wait "$!"; then
    printf 'ok  %4ds\n' $((SECONDS - start))
  else
    printf 'FAILED after %ds; its log:\n' $((SECONDS - start))
    cat "$log"
    echo "stage failed: $name"
    exit 1
  fi
}

# The tests are asked for: a missing GoogleTest fails the configure instead of skipping them.
engine_build() {
  cmake -S . -B "$1" -DCMAKE_BUILD_TYPE=Debug -DMORVITH_TESTS=ON "${@:2}"
  cmake --build "$1" -j "$jobs"
}

engine_tests() {
  ctest --test-dir "$1" --output-on-failure -j "$jobs"
}

cpp_format() {
  git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror
}

# build.rs compiles the macro's sources as unity units grouped by the job count, so every grouping
# must compile: one unit of them all proves it (no two files' local names may clash).
engine_one_unit() {
  local unit="$scratch/engine-one-unit.cpp"
  (cd engine && find . -name '*.cpp' | sed 's|^\./||' | sort | sed 's/.*/#include "&"/') >"$unit"
  c++ -std=c++17 -fsyntax-only -Wall -Wextra -I engine "$unit"
}

# rustup's rustfmt and clippy components, when installed.
if_installed() {
  if cargo "$1" --version >/dev/null 2>&1; then
    stage "$2" cargo "${@:3}"
  else
    printf '%-56s%s\n' "$2" "skipped: cargo $1 not installed"
  fi
}

# Debian's rustc 1.63 and cargo on a copy of the crate: a private target folder, and no lock
# file written by a newer cargo.
oldest_rust() {
  local copy="$scratch/rust-1.63"
  mkdir "$copy"
  cp -r Cargo.toml build.rs build_script README.md LICENSE-MIT LICENSE-APACHE src engine tests examples benches "$copy/"
  cd "$copy"
  export RUSTC=/usr/bin/rustc RUSTDOC=/usr/bin/rustdoc CARGO_TARGET_DIR="$copy/target"
  "$RUSTC" --version
  /usr/bin/cargo test --offline --lib --test run_pass
  /usr/bin/cargo test --offline --doc
  /usr/bin/cargo build --offline --examples
}

library() {
  ls -d /usr/src/rustc-*/library | sort -V | tail -n 1
}

echo "morvith_derive tests, $jobs jobs"
stage "install missing Debian packages" bash scripts/install-deps.sh
stage "engine build, Debug ($build)" engine_build "$build"
stage "engine tests, Debug" engine_tests "$build"
ctest_logs+=("$stage_log")
stage "engine build, ASan + UBSan ($asan)" engine_build "$asan" -DMORVITH_SANITIZE=ON
stage "engine tests, ASan + UBSan" engine_tests "$asan"
ctest_logs+=("$stage_log")
stage "C++ format" cpp_format
stage "engine sources as one unity unit" engine_one_unit
stage "Rust tests, $(rustc --version | cut -d' ' -f1-2)" cargo test
cargo_test_logs+=("$stage_log")
if_installed fmt "Rust format" fmt --check
if_installed clippy "clippy" clippy --all-targets -- -D warnings
stage "cargo package, with its verify build" cargo package --offline --allow-dirty
stage "Rust tests, Debian's rustc 1.63" oldest_rust
cargo_test_logs+=("$stage_log")
stage "corpus: the standard library lexes" bash scripts/lex-corpus.sh "$build/morvith-expand" "$(library)"
stage "corpus: items read and print back" bash scripts/roundtrip-corpus.sh "$build/morvith-expand"
stage "real crates through the macros" bash scripts/real-crates.sh
stage "fuzzers, 60 s each" bash scripts/fuzz-run.sh 60

# The closing count over the test runners' logs: ctest's "N tests failed out of M" and cargo's
# "test result: ok. N passed; M failed" lines.
passed=0
failed=0
for f in "${ctest_logs[@]}"; do
  read -r bad total < <(sed -n 's/.* \([0-9]*\) tests failed out of \([0-9]*\).*/\1 \2/p' "$f" | tail -n 1)
  passed=$((passed + total - bad))
  failed=$((failed + bad))
done
while read -r ok bad; do
  passed=$((passed + ok))
  failed=$((failed + bad))
done < <(cat "${cargo_test_logs[@]}" |
  sed -n 's/^test result: [a-zA-Z]*\. \([0-9]*\) passed; \([0-9]*\) failed.*/\1 \2/p')
if [ "$failed" -ne 0 ]; then
  echo "total: $passed passed, $failed failed"
  exit 1
fi
echo "all stages passed: $passed tests in $((SECONDS / 60)) min $((SECONDS % 60)) s"
