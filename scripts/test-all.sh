#!/usr/bin/env bash
# Runs every test of the project, one line per stage, stopping at the first failure:
#   - the Debian packages the tests need, those missing only (scripts/install-deps.sh);
#   - the engine's GoogleTest suites, Debug build, in $MORVITH_BUILD_DIR (default build/), then
#     under AddressSanitizer + UndefinedBehaviorSanitizer in $MORVITH_ASAN_BUILD_DIR (default
#     build-asan/), and the C++ format;
#   - the Rust tests through rustc (`cargo test`: wire codec, run-pass programs, compile-fail
#     fixtures, doctests), rustfmt and clippy, the run-pass programs and the example warning-free
#     with features enabled at compile time (x86_64 hosts), morvith-expand's expansion of the run-pass
#     programs against the macros' (scripts/cli-vs-macro.sh), and `cargo package` with its
#     verify build;
#   - the crate's minimum Rust: Debian's rustc 1.63 and its cargo build the crate and run the
#     run-pass programs, the unit tests and the doctests, and build the example;
#   - the other targets, with rustc 1.63's standard libraries for them: the run-pass programs
#     built for x86_64, i686, aarch64, armv7 and wasm32-wasi and run natively, under qemu or under
#     Node.js, those of x86_64, i686 and aarch64 also under every emulated CPU model of their
#     architecture (scripts/cpu-matrix.sh), and the engine tests built for aarch64 and i686;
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
# prints one line, or on failure the whole log, and stops the run. A line the command writes to
# "$stage_log.note" ends the stage's line.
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
    printf 'ok  %4ds' $((SECONDS - start))
    if [ -s "$log.note" ]; then printf '  %s' "$(cat "$log.note")"; fi
    echo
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

# The run-pass programs (and the example) for another target, built by Debian's rustc 1.63 in the
# copy of the stage before (so its host build of the macro serves every target; RUSTFLAGS reach
# only the target's crates) and run natively, under qemu or under Node.js; for x86_64, i686 and
# aarch64 then under each CPU model qemu emulates for them.
# A wasm32 program cannot ask for features at run time: a second build enables simd128, so that
# `dispatch!` takes its arm at compile time.
other_target() {
  local target=$1
  cd "$scratch/rust-1.63"
  export RUSTC=/usr/bin/rustc RUSTDOC=/usr/bin/rustdoc CARGO_TARGET_DIR="$scratch/rust-1.63/target"
  export CARGO_TARGET_I686_UNKNOWN_LINUX_GNU_LINKER=i686-linux-gnu-gcc
  export CARGO_TARGET_AARCH64_UNKNOWN_LINUX_GNU_LINKER=aarch64-linux-gnu-gcc
  export CARGO_TARGET_AARCH64_UNKNOWN_LINUX_GNU_RUNNER=qemu-aarch64
  export CARGO_TARGET_ARMV7_UNKNOWN_LINUX_GNUEABIHF_LINKER=arm-linux-gnueabihf-gcc
  export CARGO_TARGET_ARMV7_UNKNOWN_LINUX_GNUEABIHF_RUNNER=qemu-arm
  export CARGO_TARGET_WASM32_WASI_RUNNER="node --experimental-wasi-unstable-preview1 --no-warnings $root/scripts/wasi-run.mjs"
  # Warnings are errors: every test program and the example build without any on every target.
  export RUSTFLAGS="-D warnings"
  /usr/bin/cargo build --offline --target "$target" --examples
  /usr/bin/cargo test --offline --target "$target" --tests --no-run
  local run=(/usr/bin/cargo test --offline --target "$target" --test run_pass)
  "${run[@]}" 2>&1 | tee "$stage_log.run"
  local note
  note="$(sed -n 's/^test result: ok\. \([0-9]*\) passed.*/\1/p' "$stage_log.run")"
  if [ "$note" = 1 ]; then note="1 test"; else note="$note tests"; fi
  local family=${target%%-*}
  case "$family" in
    x86_64 | i686 | aarch64)
      local binary
      binary="$("${run[@]}" --no-run --message-format=json | sed -n 's/.*"executable":"\([^"]*\)".*/\1/p')"
      bash "$root/scripts/cpu-matrix.sh" "$family" "$binary" | tee "$stage_log.matrix"
      note="$note; $(tail -n 1 "$stage_log.matrix" | sed 's/^[^:]*: //')"
      ;;
    wasm32)
      RUSTFLAGS="$RUSTFLAGS -C target-feature=+simd128" "${run[@]}" -- --nocapture
      note="$note; again with simd128 enabled"
      ;;
  esac
  echo "$note" >"$stage_log.note"
}

# The engine tests cross-built for another host (ARCH, the compiler's and the libraries' triples,
# the emulator if the host cannot run it): aarch64, where `char` is unsigned, under qemu; i686,
# where `size_t` has 32 bits, natively.
engine_for() {
  local arch=$1 compiler=$2 libraries=$3 emulator=${4:-} dir="$scratch/engine-$1"
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Debug -DMORVITH_TESTS=ON -DCMAKE_SYSTEM_NAME=Linux \
    -DCMAKE_SYSTEM_PROCESSOR="$arch" -DCMAKE_CXX_COMPILER="$compiler-g++" \
    -DCMAKE_LIBRARY_ARCHITECTURE="$libraries" -DCMAKE_CROSSCOMPILING_EMULATOR="$emulator"
  cmake --build "$dir" -j "$jobs" --target engine_tests
  $emulator "$dir/engine_tests" | tee "$stage_log.run"
  sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\..*/\1 tests/p' "$stage_log.run" >"$stage_log.note"
}

# Features enabled at compile time compile `dispatch!` arms out: the run-pass programs and the
# example still build without a warning (every compiled-out arm's function counts as used) and
# pass, under the CPU's own features and under `+avx2,+fma`. x86_64 hosts only.
compile_time_features() {
  local flags
  for flags in "-C target-cpu=native" "-C target-feature=+avx2,+fma"; do
    export RUSTFLAGS="-D warnings $flags" CARGO_TARGET_DIR="$scratch/target-features"
    cargo test --test run_pass
    cargo build --examples
  done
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
stage "engine tests built for aarch64, under qemu" engine_for aarch64 aarch64-linux-gnu aarch64-linux-gnu qemu-aarch64
stage "engine tests built for i686" engine_for i686 i686-linux-gnu i386-linux-gnu
stage "Rust tests, $(rustc --version | cut -d' ' -f1-2)" cargo test
cargo_test_logs+=("$stage_log")
# cargo puts the proc macro elsewhere when given a target; the fixtures must still find it.
stage "compile-fail fixtures, built with --target" \
  cargo test --target "$(rustc -vV | sed -n 's/^host: //p')" --test compile_fail
cargo_test_logs+=("$stage_log")
if_installed fmt "Rust format" fmt --check
if_installed clippy "clippy" clippy --all-targets -- -D warnings
if [ "$(uname -m)" = x86_64 ]; then
  stage "warning-free with features enabled at compile time" compile_time_features
fi
stage "morvith-expand gives rustc the macros' tokens" bash scripts/cli-vs-macro.sh "$build/morvith-expand"
stage "cargo package, with its verify build" cargo package --offline --allow-dirty
stage "Rust tests, Debian's rustc 1.63" oldest_rust
cargo_test_logs+=("$stage_log")
for target in x86_64-unknown-linux-gnu i686-unknown-linux-gnu aarch64-unknown-linux-gnu \
  armv7-unknown-linux-gnueabihf wasm32-wasi; do
  stage "run-pass programs, $target" other_target "$target"
  cargo_test_logs+=("$stage_log.run")
done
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
