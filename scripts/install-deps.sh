#!/usr/bin/env bash
# Installs the Debian packages the test command needs, those missing only (apt-get, as root).
#   cmake, make, g++: the engine builds (CMake and build.rs); git, clang-format: the format check;
#   libgtest-dev: the engine tests (the host's: other architectures have theirs); libbenchmark-dev:
#   the benchmarks; clang, libclang-rt-14-dev, llvm-14: the fuzzers (clang 14, its libFuzzer and
#   sanitizer runtimes, llvm-profdata and llvm-cov for their line coverage); rust-src and the
#   librust-*-dev crates: real Rust sources for the corpus checks (scripts/lex-corpus.sh,
#   scripts/roundtrip-corpus.sh, scripts/real-crates.sh), and the dev-dependencies Debian has of
#   the crates scripts/real-crates.sh tests;
#   rustc, cargo: Debian's Rust 1.63, the crate's minimum Rust, which the test command builds
#   and tests the crate with;
#   the other targets: rustc 1.63's standard library for aarch64, i686, armv7 (the foreign
#   architectures arm64, i386, armhf) and wasm32-wasi, the cross compilers and C libraries that
#   link them (not gcc-multilib, which cannot stay beside the arm64 cross compiler), GoogleTest
#   for the engine tests cross-built for aarch64 and i686, and qemu-user to run them. wasm32-wasi
#   programs run under Node.js's built-in WASI (Debian's nodejs when there is no node at all).
# The current Rust toolchain comes from rustup, under $HOME/.cargo, ahead of Debian's on PATH.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive

packages="cmake make g++ git clang-format libgtest-dev:$(dpkg --print-architecture) libbenchmark-dev clang libclang-rt-14-dev llvm-14 rust-src
          rustc cargo"
crates="serde regex regex-syntax syn tokio rand itertools anyhow clap nom hashbrown libc memchr
        bytes futures-util log itoa smallvec strsim rustc-demangle adler aho-corasick blake2b-simd
        crc32fast ppv-lite86 sha2 quickcheck bencher hex-literal bincode either bytecount
        proptest+default quickcheck+use-logging quickcheck+regex permutohedron paste doc-comment"
for c in $crates; do packages="$packages librust-$c-dev"; done
foreign_architectures="arm64 i386 armhf"
packages="$packages libstd-rust-dev:arm64 libstd-rust-dev:i386 libstd-rust-dev:armhf libstd-rust-dev-wasm32
          gcc-aarch64-linux-gnu g++-aarch64-linux-gnu libc6-dev-arm64-cross
          gcc-i686-linux-gnu g++-i686-linux-gnu libc6-dev-i386-cross
          gcc-arm-linux-gnueabihf libc6-dev-armhf-cross
          libgtest-dev:arm64 libgtest-dev:i386 qemu-user"
command -v node >/dev/null || packages="$packages nodejs"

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
for a in $foreign_architectures; do
  dpkg --print-foreign-architectures | grep -qx "$a" || dpkg --add-architecture "$a"
done
apt-get update
# shellcheck disable=SC2086 # one word per package
apt-get install -y --no-install-recommends $missing </dev/null
