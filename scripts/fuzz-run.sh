#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in $MORVITH_FUZZ_BUILD_DIR (default build-fuzz/) and
# runs each for SECONDS (default 60) from its seed corpus, with the Rust dictionary. Fails on the
# first crash, hang, leak or sanitizer report; the failing inputs are kept in the build folder's
# failures/ (the path is printed). Each target runs in a private temporary folder, removed at the
# end, holding a copy of the seed corpus, so the repository is never written.
# The targets are built with clang's coverage instrumentation too: after the runs, each final
# corpus is replayed once and llvm-cov prints the line coverage of every engine file; the stage
# fails when a generator (the function, impl block, module, specialize and dispatch! code) covers
# less than 90 % of its lines.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}"
build="$(realpath -m "${MORVITH_FUZZ_BUILD_DIR:-$root/build-fuzz}")"
jobs="$(nproc 2>/dev/null || echo 4)"
targets=(lex_fuzzer expand_fuzzer wire_fuzzer)
# The generators, each of which must keep 90 % of its lines covered.
generators=(engine/attribute/function.cpp engine/attribute/function_args.cpp
  engine/attribute/function_attrs.cpp engine/attribute/impl_block.cpp
  engine/attribute/impl_meaning.cpp engine/attribute/impl_assoc_types.cpp
  engine/attribute/impl_trait_scope.cpp engine/attribute/module.cpp
  engine/specialize/specialize.cpp engine/specialize/args.cpp engine/specialize/family.cpp
  engine/dispatch/dispatch.cpp engine/dispatch/arms.cpp engine/dispatch/copy_names.cpp
  engine/dispatch/chooser.cpp)
min_cover=90
cxx="$(command -v clang++ || command -v clang++-14 || true)"
if [ -z "$cxx" ]; then
  echo "fuzz-run: clang++ not found (Debian: apt-get install clang libclang-rt-14-dev)" >&2
  exit 1
fi
# The llvm tools of clang's own version.
llvm_version="$("$cxx" --version | sed -n 's/.*clang version \([0-9]*\).*/\1/p' | head -n 1)"
tool() {
  command -v "$1-$llvm_version" || command -v "$1" || {
    echo "fuzz-run: $1 not found (Debian: apt-get install llvm-$llvm_version)" >&2
    exit 1
  }
}
profdata="$(tool llvm-profdata)"
llvm_cov="$(tool llvm-cov)"

cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="-fprofile-instr-generate -fcoverage-mapping" \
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
  # The final corpus, replayed once for its coverage.
  (cd "$work/$target" && LLVM_PROFILE_FILE="$work/$target/corpus.profraw" \
    "$build/$target" -runs=0 -max_len=4096 corpus >/dev/null 2>&1)
done

"$profdata" merge -sparse -o "$work/all.profdata" "$work"/*/corpus.profraw
objects=("$build/${targets[0]}")
for target in "${targets[@]:1}"; do objects+=(-object "$build/$target"); done
"$llvm_cov" export -summary-only "${objects[@]}" -instr-profile="$work/all.profdata" \
  "$root/engine" >"$work/coverage.json"
echo "---- line coverage of the engine over the final corpora"
low=0
python3 - "$root" "$min_cover" "$work/coverage.json" "${generators[@]}" <<'PY' || low=1
import json, os, sys
root, minimum, report, generators = sys.argv[1], float(sys.argv[2]), sys.argv[3], sys.argv[4:]
files = {os.path.relpath(f["filename"], root): f["summary"]["lines"]
         for f in json.load(open(report))["data"][0]["files"]}
for name in sorted(files):
    lines = files[name]
    mark = "  (generator)" if name in generators else ""
    print("%-44s %5d lines %6.1f %%%s" % (name, lines["count"], lines["percent"], mark))
low = [g for g in generators if g not in files or files[g]["percent"] < minimum]
for g in low:
    print("fuzz-run: %s covers %s of its lines, below %g %%" % (
        g, "%.1f %%" % files[g]["percent"] if g in files else "none", minimum), file=sys.stderr)
sys.exit(1 if low else 0)
PY
rm -rf "$work"
[ "$low" = 0 ] || exit 1
echo "fuzzing passed"
