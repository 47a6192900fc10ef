#!/usr/bin/env bash
# Installs the Debian packages the test command needs, those missing only (apt-get, as root).
#   cmake, make, g++: the engine builds (CMake and build.rs); git, clang-format: the format check;
#   libgtest-dev: the engine tests;
#   libbenchmark-dev: the benchmarks; clang, libclang-rt-14-dev, llvm-14: the fuzzers (clang 14,
#   its libFuzzer and sanitizer runtimes, llvm-profdata and llvm-cov for their line coverage);
#   rust-src and the librust-*-dev crates: real Rust sources for the corpus checks
#   (scripts/lex-corpus.sh, scripts/roundtrip-corpus.sh, scripts/real-crates.sh), and the
#   dev-dependencies Debian has of the crates scripts/real-crates.sh tests;
#   rustc, cargo: Debian's Rust 1.63, the crate's minimum Rust, which the test command builds
#   and tests the crate with.
# The current Rust toolchain comes from rustup, under $HOME/.cargo, ahead of Debian's on PATH.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive

packages="cmake make g++ git clang-format libgtest-dev libbenchmark-dev clang libclang-rt-14-dev llvm-14 rust-src
          rustc cargo"
crates="serde regex regex-syntax syn tokio rand itertools anyhow clap nom hashbrown libc memchr
        bytes futures-util log itoa smallvec strsim rustc-demangle adler aho-corasick blake2b-simd
        crc32fast ppv-lite86 sha2 quickcheck bencher hex-literal bincode either bytecount
        proptest+default quickcheck+use-logging quickcheck+regex permutohedron paste doc-comment"
for c in $crates; do packages="$packages librust-$c-dev"; done

missing=""
for p in $packages; do
  dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
done
[ -n "$missing" ] || exit 0
if [ "$(id -u)" != 0 ]; then
  echo "missing Debian packages:$missing" >&2
  echo "install them as root: apt-get install -y --no-install-recommends$missing" >&2
  exit 1
fi
apt-get update
# shellcheck disable=SC2086 # one word per package
apt-get install -y --no-install-recommends $missing </dev/null
