#!/bin/sh
# Reads and prints back every item of real Rust sources nobody here wrote, with
# `morvith-expand --roundtrip`: the standard library of Debian's rust-src and the sources of a
# few librust-*-dev packages. Fails on any lex or read error or mismatch.
# usage: scripts/roundtrip-corpus.sh MORVITH_EXPAND [MORE_PATHS...]
#   e.g. scripts/roundtrip-corpus.sh build/morvith-expand /usr/src/rustc-1.63.0/compiler
set -u
expand=$1
shift
here=$(cd "$(dirname "$0")" && pwd)
registry=/usr/share/cargo/registry
crates="serde regex regex-syntax syn tokio rand itertools anyhow clap nom hashbrown libc memchr
        bytes futures-util log"
packages="rust-src"
for c in $crates; do packages="$packages librust-$c-dev"; done

missing=""
for p in $packages; do
  dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
done
if [ -n "$missing" ]; then
  echo "missing packages:$missing"
  echo "install them with: apt-get install -y --no-install-recommends$missing"
  exit 2
fi

roots=$(ls -d /usr/src/rustc-*/library)
for c in $crates; do
  # The crate's own folder, newest version first (`serde-1.0.152`, not `serde_json-...`).
  dir=$(ls -d "$registry/$c"-[0-9]* 2>/dev/null | sort -V | tail -n 1)
  [ -n "$dir" ] && roots="$roots $dir"
done
# shellcheck disable=SC2086
"$expand" --roundtrip --skip "$here/roundtrip-corpus-skip.txt" $roots "$@"
