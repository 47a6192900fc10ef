#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in $MORVITH_FUZZ_BUILD_DIR (default build-fuzz/) and
# runs each for SECONDS (default 60) from its seed corpus, with the Rust dictionary. Fails on the
# first crash, hang, leak or sanitizer report; the failing inputs are kept in the build folder's
# failures/ (the path is printed). Each target runs in a private temporary folder, removed at the
# end, holding a copy of the seed corpus, so the repository is never written.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}"
build="$(realpath -m "${MORVITH_FUZZ_BUILD_DIR:-$root/build-fuzz}")"
jobs="$(nproc 2>/dev/null || echo 4)"
targets=(lex_fuzzer expand_fuzzer wire_fuzzer)
cxx="$(command -v clang++ || command -v clang++-14 || true)"
if [ -z "$cxx" ]; then
  echo "fuzz-run: clang++ not found (Debian: apt-get install clang libclang-rt-14-dev)" >&2
  exit 1
fi

cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMORVITH_FUZZ=ON -DMORVITH_TESTS=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target "${targets[@]}"

work="$(mktemp -d "${TMPDIR:-/tmp}/morvith-fuzz.XXXXXX")"
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM
for target in "${targets[@]}"; do
  mkdir -p "$work/$target/corpus"
  cp -r "$root/fuzz/corpus/$target/." "$work/$target/corpus/"
  echo "---- $target: ${seconds}s"
  (cd "$work/$target" &&
    "$build/$target" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=4096 \
      -dict="$root/fuzz/rust.dict" -print_final_stats=1 corpus 2>"$work/$target/log") || {
    tail -n 60 "$work/$target/log"
    kept="$build/failures/$target"
    mkdir -p "$kept"
    find "$work/$target" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'timeout-*' \
      -o -name 'leak-*' -o -name 'oom-*' \) -exec cp {} "$kept/" \;
    cp "$work/$target/log" "$kept/log"
    echo "fuzzing $target failed: failing inputs and log in $kept" >&2
    exit 1
  }
  grep -E '^stat::number_of_executed_units|^#[0-9]+ *DONE' "$work/$target/log" || true
done
rm -rf "$work"
echo "fuzzing passed"
