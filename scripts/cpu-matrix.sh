#!/usr/bin/env bash
# Runs the run-pass program under every emulated CPU model of its architecture and prints one line
# per model: the features the standard library detected and the arm each `dispatch!` function
# took (the `choices:` line of tests/run_pass/choices.rs, which checks the choice itself):
#   scripts/cpu-matrix.sh x86_64|i686|aarch64 RUN_PASS_BINARY
# Models: every x86 model qemu lists under its versioned name (the plain names are aliases of
# those), less those without 64-bit mode for x86_64 and those older than pentium2 (the 32-bit
# target's baseline) for i686; for aarch64 the Cortex-A53/A57/A72/A76, Neoverse-N1, A64FX and
# `max`. A model changes what detection reports and traps some instructions, not all: the runs
# check the choice, not that the chosen copy avoids newer instructions.
# qemu runs without -L: the foreign architectures' libraries are installed where their loader
# looks (and `qemu-aarch64 -L` makes every thread start spin on some machines).
# MORVITH_JOBS sets how many models run at once (default: the cores this process may use).
set -euo pipefail

family=$1
binary=$2
jobs="${MORVITH_JOBS:-$(nproc 2>/dev/null || echo 4)}"

# qemu lists its models and exits with status 1.
x86_models() {
  { "$1" -cpu help || true; } | awk '/^x86 / && !/alias/ { print $2 }' | grep -vxF -f <(printf '%s\n' "${@:2}")
}

case "$family" in
  x86_64)
    qemu="qemu-x86_64"
    mapfile -t models < <(x86_models "$qemu" base 486-v1 pentium-v1 pentium2-v1 pentium3-v1 athlon-v1 \
      coreduo-v1 n270-v1 kvm32-v1 qemu32-v1)
    ;;
  i686)
    qemu="qemu-i386"
    mapfile -t models < <(x86_models "$qemu" base 486-v1 pentium-v1)
    ;;
  aarch64)
    qemu="qemu-aarch64"
    models=(cortex-a53 cortex-a57 cortex-a72 cortex-a76 neoverse-n1 a64fx max)
    ;;
  *)
    echo "usage: $0 x86_64|i686|aarch64 RUN_PASS_BINARY" >&2
    exit 2
    ;;
esac

out="$(mktemp -d "${TMPDIR:-/tmp}/cpu-matrix.XXXXXX")"
trap 'rm -rf "$out"' EXIT

# One model: the whole program (every test must pass on every CPU it may run on), with the
# `choices:` line kept.
run_model() {
  "$qemu" -cpu "$1" "$binary" --test-threads=1 --nocapture >"$out/$1.log" 2>&1
}
export -f run_model
export qemu binary out
status=0
# shellcheck disable=SC2016 # expanded by the inner shell
printf '%s\n' "${models[@]}" | xargs -P "$jobs" -I{} bash -c 'run_model "$1" || touch "$out/$1.failed"' _ {} || status=$?

for model in "${models[@]}"; do
  if [ -e "$out/$model.failed" ]; then
    echo "$model: FAILED; its run:"
    cat "$out/$model.log"
    status=1
    continue
  fi
  printf '%-24s %s\n' "$model" "$(sed -n 's/.*choices: //p' "$out/$model.log")"
done
[ "$status" -eq 0 ] || exit 1
echo "$family: the choices held under ${#models[@]} CPU models"
