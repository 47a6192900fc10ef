#!/usr/bin/env bash
# Measures what each engine source adds to the compile of a unity unit and writes the table
# build.rs balances its units by (engine/unit_costs.txt): the compiler's instructions (callgrind) for
# the source at the macro's flags, minus those for a file that includes only the shared grammar
# header, in millions. Instruction counts, unlike times, do not move with the machine's load.
#
#   scripts/measure-unit-costs.sh [CXX]     (default g++; about 3 minutes on 15 cores)
#
# Run it after adding a source or changing one much; a source missing from the table is weighed
# by its size. Needs valgrind.
set -euo pipefail

REPO=$(cd "$(dirname "$0")/.." && pwd)
CXX=${1:-g++}
# The flags build.rs compiles the engine with, read from its OPT_LEVEL and GCC_FLAGS.
opt=$(sed -n 's/^const OPT_LEVEL: &str = "\(.*\)";$/\1/p' "$REPO/build.rs")
read -r -a gcc_flags <<<"$(sed -n 's/^const GCC_FLAGS: \[&str; [0-9]*\] = \[\(.*\)\];$/\1/p' "$REPO/build.rs" | tr -d '",')"
[[ -n "$opt" && ${#gcc_flags[@]} -gt 0 ]] || { echo "cannot read the flags from build.rs" >&2; exit 1; }
FLAGS=(-std=c++17 "$opt" "${gcc_flags[@]}" -fPIC -I "$REPO/engine")
WORK=$(mktemp -d "${TMPDIR:-/tmp}/morvith-unit-costs.XXXXXX")
trap 'rm -rf "$WORK"' EXIT

cd "$REPO/engine"
sources=()
while IFS= read -r source; do
  sources+=("$source")
done < <(find . -name '*.cpp' | sed 's|^\./||' | LC_ALL=C sort)
echo '#include "syntax/grammar.h"' >"$WORK/baseline.cpp"

# The instructions of the compiler proper for one source, from callgrind's output files.
count() {  # SOURCE NAME
  valgrind --tool=callgrind --trace-children=yes --callgrind-out-file="$WORK/$2.%p" \
    "$CXX" "${FLAGS[@]}" -c "$1" -o /dev/null >/dev/null 2>&1
  grep -l cc1plus "$WORK/$2".* | xargs grep -h -m1 '^summary:' | awk '{s += $2} END {print s}'
}
export -f count
export WORK CXX
export FLAGS_LINE="${FLAGS[*]}"

base=$(count "$WORK/baseline.cpp" baseline)
# The command runs in a fresh shell, which expands its variables there.
# shellcheck disable=SC2016
printf '%s\n' "${sources[@]}" |
  xargs -P "$(nproc)" -I{} bash -c 'FLAGS=($FLAGS_LINE); n=$(echo {} | tr "/." "__"); echo "$(count {} "$n") {}"' \
    >"$WORK/counts.txt"

{
  echo "# What each engine source adds to the compile of a unity unit, in millions of the"
  echo "# compiler's instructions at the macro's flags ($CXX, measured by scripts/measure-unit-costs.sh)."
  echo "# build.rs balances its units by these; a source missing here is weighed by its size."
  sort -k2 "$WORK/counts.txt" | awk -v base="$base" '{m = ($1 - base) / 1e6; if (m < 1) m = 1; printf "%d %s\n", m, $2}'
} >"$REPO/engine/unit_costs.txt"
echo "wrote engine/unit_costs.txt (${#sources[@]} sources, baseline $((base / 1000000)) M)"
