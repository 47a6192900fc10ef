#!/usr/bin/env bash
# Runs every test of the project, stopping at the first failure:
#   1. the engine's GoogleTest suites, Debug build, in $MORVITH_BUILD_DIR (default build/);
#   2. the same suites under AddressSanitizer + UndefinedBehaviorSanitizer, in
#      $MORVITH_ASAN_BUILD_DIR (default build-asan/);
#   3. the Rust tests through rustc (`cargo test`: wire codec, run-pass programs, compile-fail
#      fixtures), then rustfmt and clippy on the Rust code when those components are installed;
#   4. the corpus checks.
# In a shared checkout, point the two build folders (and CARGO_TARGET_DIR) somewhere private.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
# rustup's toolchain, ahead of any other cargo on PATH (Debian's own is older than some tests need).
if [ -x "$HOME/.cargo/bin/cargo" ]; then export PATH="$HOME/.cargo/bin:$PATH"; fi
jobs="$(nproc 2>/dev/null || echo 4)"
build="${MORVITH_BUILD_DIR:-build}"
asan="${MORVITH_ASAN_BUILD_DIR:-build-asan}"

step() { printf '\n==== %s\n' "$*"; }

step "engine tests, Debug ($build)"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs"

step "engine tests, AddressSanitizer + UndefinedBehaviorSanitizer ($asan)"
cmake -S . -B "$asan" -DCMAKE_BUILD_TYPE=Debug -DMORVITH_SANITIZE=ON
cmake --build "$asan" -j "$jobs"
ctest --test-dir "$asan" --output-on-failure -j "$jobs"

step "Rust tests through rustc"
cargo test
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
# ---- Corpus scripts go here: one line each, run against "$build" (for example
# ---- "$build/morvith-expand") and the Rust sources of Debian's rust-src package.
bash tools/fuzz-run.sh 60  # libFuzzer targets, 60 s each, in $MORVITH_FUZZ_BUILD_DIR (build-fuzz/)

step "all tests passed"
