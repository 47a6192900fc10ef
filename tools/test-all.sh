#!/usr/bin/env bash
# Runs every test of the project, stopping at the first failure:
#   1. the engine's GoogleTest suites, Debug build, in $MORVITH_BUILD_DIR (default build/);
#   2. the same suites under AddressSanitizer + UndefinedBehaviorSanitizer, in
#      $MORVITH_ASAN_BUILD_DIR (default build-asan/);
#   3. the Rust tests through rustc (`cargo test`: wire codec, run-pass programs, compile-fail
#      fixtures), then rustfmt and clippy on the Rust code when those components are installed;
#   4. the corpus checks: the standard library's sources lexed, the standard library and a few
#      Debian crates read and printed back, a few Debian crates built and tested through the
#      macros, and the libFuzzer targets run for a minute each;
#   and closes with one count of the tests that ran.
# The Debian packages these need are installed first when missing (tools/install-deps.sh).
# In a shared checkout, point the two build folders (and CARGO_TARGET_DIR) somewhere private.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
# rustup's toolchain, ahead of any other cargo on PATH (Debian's own is older than some tests need).
export HOME="${HOME:-$(getent passwd "$(id -u)" | cut -d: -f6)}"
if [ -x "$HOME/.cargo/bin/cargo" ]; then export PATH="$HOME/.cargo/bin:$PATH"; fi
jobs="$(nproc 2>/dev/null || echo 4)"
build="${MORVITH_BUILD_DIR:-build}"
asan="${MORVITH_ASAN_BUILD_DIR:-build-asan}"

# The Debian packages the tests need, those missing only.
bash tools/install-deps.sh

step() { printf '\n==== %s\n' "$*"; }
# Runner outputs, kept for the closing count.
log="$(mktemp -d "${TMPDIR:-/tmp}/morvith-tests.XXXXXX")"

step "engine tests, Debug ($build)"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DMORVITH_TESTS=ON
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs" | tee "$log/ctest-debug.txt"

step "engine tests, AddressSanitizer + UndefinedBehaviorSanitizer ($asan)"
cmake -S . -B "$asan" -DCMAKE_BUILD_TYPE=Debug -DMORVITH_SANITIZE=ON -DMORVITH_TESTS=ON
cmake --build "$asan" -j "$jobs"
ctest --test-dir "$asan" --output-on-failure -j "$jobs" | tee "$log/ctest-asan.txt"

step "C++ format"
if command -v clang-format >/dev/null 2>&1; then
  git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror
else
  echo "clang-format not installed: format check skipped"
fi

step "Rust tests through rustc"
cargo test 2>&1 | tee "$log/cargo-test.txt"
if cargo fmt --version >/dev/null 2>&1; then
  cargo fmt --check
else
  echo "rustfmt not installed: format check skipped"
fi
if cargo clippy --version >/dev/null 2>&1; then
  cargo clippy --all-targets -- -D warnings
else
  echo "clippy not installed: lint check skipped"
fi

step "corpus checks"
# Real code nobody here wrote: every file of the standard library lexes, every item of it and of
# a few Debian crates reads and prints back token for token, and a few Debian crates build and
# pass their own tests with the macros on their items.
library="$(ls -d /usr/src/rustc-*/library | sort -V | tail -n 1)"
bash tools/lex-corpus.sh "$build/morvith-expand" "$library"
bash tools/roundtrip-corpus.sh "$build/morvith-expand"
bash tools/real-crates.sh  # its own build folder, build-real/
bash tools/fuzz-run.sh 60  # libFuzzer targets, 60 s each, in $MORVITH_FUZZ_BUILD_DIR (build-fuzz/)

step "all tests passed"
# One closing count over the runners above: ctest's "N tests failed out of M" and cargo's
# "test result: ok. N passed; M failed" lines.
passed=0
failed=0
for f in "$log"/ctest-*.txt; do
  read -r bad total < <(sed -n 's/.* \([0-9]*\) tests failed out of \([0-9]*\).*/\1 \2/p' "$f" | tail -n 1)
  passed=$((passed + total - bad))
  failed=$((failed + bad))
done
while read -r ok bad; do
  passed=$((passed + ok))
  failed=$((failed + bad))
done < <(sed -n 's/^test result: [a-zA-Z]*\. \([0-9]*\) passed; \([0-9]*\) failed.*/\1 \2/p' "$log/cargo-test.txt")
rm -rf "$log"
echo "total: $passed passed, $failed failed"
