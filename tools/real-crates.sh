#!/usr/bin/env bash
# Proves the macros on real crates nobody here wrote: copies Debian's sources of a few small
# crates, puts `#[morvith_derive::unsafe_target_feature("sse2")]` on every top-level function,
# impl block and inline module of each source file (sse2 is always on for x86_64, so every
# wrapper is sound to call), takes the annotation off again wherever morvith-expand refuses the
# item, then builds and runs the crate's tests through rustc with and without the annotations.
#
#   tools/real-crates.sh [CRATE...]      (default: itoa memchr smallvec strsim rustc-demangle)
#
# Environment: MORVITH_BUILD_DIR (cmake folder of morvith-expand, default build-real/),
# CARGO_TARGET_DIR (default /tmp/morvith-real-crates-target), REAL_CRATES_WORK (the folder of
# the crate copies and logs, default a new folder under /tmp). Missing crates are installed with
# `apt-get install librust-NAME-dev` when running as root. Dependencies come from Debian's
# registry (/usr/share/cargo/registry); dev-dependencies it lacks are dropped from both copies,
# and when the integration tests then do not build, both copies run only the unit tests.
# Annotations rustc refuses are listed with rustc's message and taken off, so the rest still get
# their test run. Exits non-zero when a crate that builds without the macros still fails to build
# with the remaining annotations, or loses a passing test only with the macros.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [ -x "$HOME/.cargo/bin/cargo" ]; then export PATH="$HOME/.cargo/bin:$PATH"; fi
registry=/usr/share/cargo/registry
build="${MORVITH_BUILD_DIR:-$root/build-real}"
export CARGO_TARGET_DIR="${CARGO_TARGET_DIR:-/tmp/morvith-real-crates-target}"
work="${REAL_CRATES_WORK:-$(mktemp -d /tmp/morvith-real-crates.XXXXXX)}"
mkdir -p "$work/.cargo"
crates=("$@")
[ ${#crates[@]} -gt 0 ] || crates=(itoa memchr smallvec strsim rustc-demangle)
attr='#[morvith_derive::unsafe_target_feature("sse2")]'

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 4)" --target morvith-expand >/dev/null
expand="$build/morvith-expand"

# Both copies of every crate sit under $work, so this one config serves them all.
cat >"$work/.cargo/config.toml" <<EOF
[source.crates-io]
replace-with = "debian"

[source.debian]
directory = "$registry"

[net]
offline = true
EOF

# The newest Debian copy of a crate: NAME-VERSION under the registry.
crate_dir() {
  find "$registry" -maxdepth 1 -name "$1-[0-9]*" | sort -V | tail -n 1
}

# python3 helpers, one subcommand each (see the functions below).
helper() {
  python3 - "$@" <<'PY'
import json, os, re, subprocess, sys

REGISTRY = "/usr/share/cargo/registry"

def registry_versions(name):
    out = []
    for d in os.listdir(REGISTRY):
        m = re.fullmatch(re.escape(name) + r"-(\d+)\.(\d+)\.(\d+)(?:[-+].*)?", d)
        if m:
            out.append(tuple(int(x) for x in m.groups()))
    return out

def caret_ok(req, have):
    """Whether version `have` meets a cargo requirement (caret, `=`, `~`, `>=`; roughly)."""
    req = req.strip()
    m = re.fullmatch(r"(\^|=|~|>=)?\s*(\d+)(?:\.(\d+))?(?:\.(\d+))?.*", req)
    if not m:
        return True
    op = m.group(1) or "^"
    want = [int(x) if x is not None else None for x in m.group(2, 3, 4)]
    full = tuple(x or 0 for x in want)
    if op == ">=":
        return have >= full
    if op == "=":
        return all(w is None or w == h for w, h in zip(want, have))
    if op == "~":
        return have >= full and have[0] == full[0] and (want[1] is None or have[1] == full[1])
    if have < full:
        return False
    if full[0] > 0 or want[1] is None:
        return have[0] == full[0]
    if full[1] > 0 or want[2] is None:
        return have[0] == 0 and have[1] == full[1]
    return have[:3] == full

def prepare_manifest(path, add_dep):
    """Drops dev-dependencies Debian's registry cannot serve; with add_dep, adds morvith_derive.
    Prints the dropped names and the edition."""
    text = open(path, encoding="utf-8").read()
    sections = re.split(r"(?m)^(?=\[)", text)
    kept, dropped = [], []
    for s in sections:
        m = re.match(r"\[(?:target\.[^\]]*\.)?dev-dependencies\.([A-Za-z0-9_-]+)\]", s)
        if m:
            pkg = re.search(r'(?m)^package\s*=\s*"([^"]+)"', s)
            name = pkg.group(1) if pkg else m.group(1)
            ver = re.search(r'(?m)^version\s*=\s*"([^"]+)"', s)
            req = ver.group(1) if ver else "*"
            if not any(caret_ok(r, v) for v in registry_versions(name)
                       for r in [req.split(",")[0]]):
                dropped.append(m.group(1))
                continue
        kept.append(s)
    text = "".join(kept)
    if add_dep:
        text = text.rstrip("\n") + '\n\n[dependencies.morvith_derive]\npath = "%s"\n' % add_dep
    open(path, "w", encoding="utf-8").write(text)
    ed = re.search(r'(?m)^edition\s*=\s*"(\d+)"', text)
    print(" ".join(dropped) or "-")
    print(ed.group(1) if ed else "2015")

def lib_root(crate):
    text = open(os.path.join(crate, "Cargo.toml"), encoding="utf-8").read()
    m = re.search(r'(?ms)^\[lib\][^\[]*?^path\s*=\s*"([^"]+)"', text)
    return os.path.join(crate, m.group(1) if m else "src/lib.rs")

def source_files(crate):
    """The crate's own Rust files: its library and its tests (not benches, examples, build.rs)."""
    out = []
    for d, subdirs, files in os.walk(crate):
        rel = os.path.relpath(d, crate)
        if rel == ".":
            subdirs[:] = [s for s in subdirs
                          if s not in ("benches", "examples", "target", ".cargo", "fuzz")]
        # Folders of other packages (a crate's helper crates) are not this crate's code.
        subdirs[:] = [s for s in subdirs
                      if not os.path.exists(os.path.join(d, s, "Cargo.toml"))]
        for f in files:
            if f.endswith(".rs") and not (rel == "." and f == "build.rs"):
                out.append(os.path.join(d, f))
    return sorted(out)

def items(expand, path):
    r = subprocess.run([expand, "--items", path], capture_output=True, text=True)
    if r.returncode != 0:
        return None, r.stderr.strip()
    out = []
    for line in r.stdout.splitlines():
        start, end, kind, name = line.split(" ", 3)
        out.append((tuple(map(int, start.split(":"))), tuple(map(int, end.split(":"))), kind, name))
    return out, ""

ANNOTATED_KINDS = ("fn", "impl", "impl-trait", "mod")
ERROR = re.compile(r"^(.*?):(\d+):(\d+): error: (.*)$")

def insert_at(lines, positions, text):
    """Inserts `text` before each (line, column) (1-based, columns in chars), in place."""
    for line, col in sorted(positions, reverse=True):
        s = lines[line - 1]
        lines[line - 1] = s[:col - 1] + text + s[col - 1:]

def at_text(lines, at):
    """` at `TEXT``: the attribute or word the engine points at, for grouping refusals."""
    rest = lines[at[0] - 1][at[1] - 1:]
    m = re.match(r"#!?\[[^\]]*\]?|\w+|\S", rest)
    return " at `%s`" % m.group(0) if m else ""

def remove_annotations(lines, starts, attr):
    for line, col in sorted(starts, reverse=True):
        s = lines[line - 1]
        lines[line - 1] = s[:col - 1] + s[col - 1 + len(attr) + 1:]

def owner_of(found, at, lines, attr):
    """The start of the annotated item holding `at`, or None."""
    owner = [s for s, e, k, n in found if s <= at <= e]
    if owner and lines[owner[-1][0] - 1][owner[-1][1] - 1:].startswith(attr):
        return owner[-1]
    return None

RUSTC_ERROR = re.compile(r"^error(\[E\d+\])?: (.*)$")
RUSTC_AT = re.compile(r"^\s*--> (.*?):(\d+):(\d+)$")

def unannotate_rustc_errors(expand, crate, attr, log, report):
    """Takes the annotation off every item rustc reported an error in; one JSON line per item.
    Prints how many were taken off."""
    errors = []
    current = None
    for line in open(log, encoding="utf-8", errors="replace"):
        line = line.rstrip("\n")
        m = RUSTC_ERROR.match(line)
        if m and not m.group(2).startswith(("could not compile", "aborting")):
            current = (m.group(1) or "") + " " + m.group(2)
            continue
        m = RUSTC_AT.match(line)
        if m and current:
            errors.append((m.group(1), int(m.group(2)), int(m.group(3)), current.strip()))
        if not line.startswith(" ") and not line.startswith("error"):
            current = None
        elif m:
            current = None
    by_file = {}
    for path, l, c, msg in errors:
        by_file.setdefault(path, []).append(((l, c), msg))
    removed = 0
    with open(report, "a") as out:
        for rel, hits in sorted(by_file.items()):
            path = os.path.join(crate, rel)
            if not os.path.isfile(path):
                continue
            found, _ = items(expand, path)
            if not found:
                continue
            lines = open(path, encoding="utf-8").read().split("\n")
            starts = {}
            for at, msg in hits:
                s = owner_of(found, at, lines, attr)
                if s and s not in starts:
                    kind = [(k, n) for s2, e, k, n in found if s2 == s][0]
                    starts[s] = {"file": rel, "line": at[0], "col": at[1],
                                 "item": "%s %s" % kind, "message": msg}
            remove_annotations(lines, starts, attr)
            open(path, "w", encoding="utf-8").write("\n".join(lines))
            for row in starts.values():
                out.write(json.dumps(row) + "\n")
            removed += len(starts)
    print(removed)

def annotate(expand, crate, attr, report):
    """Annotates every source file of `crate`; writes one JSON line per file to `report`."""
    root = lib_root(crate)
    rows = []
    for path in source_files(crate):
        rel = os.path.relpath(path, crate)
        found, err = items(expand, path)
        if found is None:
            rows.append({"file": rel, "unreadable": err})
            continue
        targets = [(s, k, n) for s, e, k, n in found if k in ANNOTATED_KINDS]
        text = open(path, encoding="utf-8").read()
        lines = text.split("\n")
        insert_at(lines, [s for s, _, _ in targets], attr + " ")
        open(path, "w", encoding="utf-8").write("\n".join(lines))
        kinds = {}
        for _, k, _ in targets:
            kinds[k] = kinds.get(k, 0) + 1
        refused = []
        # Take off the annotation of every refused item; repeat until the engine accepts all.
        for _ in range(20):
            r = subprocess.run([expand, path], capture_output=True, text=True)
            errors = [ERROR.match(l) for l in r.stderr.splitlines()]
            errors = [m for m in errors if m]
            if r.returncode == 0 or not errors:
                break
            now, err = items(expand, path)
            if now is None:
                rows.append({"file": rel, "unreadable": err})
                break
            lines = open(path, encoding="utf-8").read().split("\n")
            starts = set()
            for m in errors:
                at = (int(m.group(2)), int(m.group(3)))
                owner = [(s, n, k) for s, e, k, n in now if s <= at <= e]
                if not owner:
                    continue
                s, n, k = owner[-1]
                line = lines[s[0] - 1]
                if line[s[1] - 1:].startswith(attr) and s not in starts:
                    starts.add(s)
                    refused.append({"line": m.group(2), "col": m.group(3), "item": k + " " + n,
                                    "message": m.group(4) + at_text(lines, at)})
            if not starts:
                break
            remove_annotations(lines, starts, attr)
            open(path, "w", encoding="utf-8").write("\n".join(lines))
        rows.append({"file": rel, "annotated": kinds, "refused": refused,
                     "root": os.path.abspath(path) == os.path.abspath(root)})
    with open(report, "w") as f:
        for row in rows:
            f.write(json.dumps(row) + "\n")

def add_extern_crate(expand, crate):
    """2015 edition: `extern crate morvith_derive;` before the first item of the crate root."""
    root = lib_root(crate)
    found, _ = items(expand, root)
    lines = open(root, encoding="utf-8").read().split("\n")
    if found:
        insert_at(lines, [found[0][0]], "extern crate morvith_derive; ")
    else:
        lines.append("extern crate morvith_derive;")
    open(root, "w", encoding="utf-8").write("\n".join(lines))

def test_counts(log):
    """passed failed ignored, summed over every `test result:` line; names of failed tests."""
    p = f = i = 0
    failed = []
    for line in open(log, encoding="utf-8", errors="replace"):
        m = re.search(r"test result: \w+\. (\d+) passed; (\d+) failed; (\d+) ignored", line)
        if m:
            p, f, i = p + int(m.group(1)), f + int(m.group(2)), i + int(m.group(3))
        m = re.match(r"test (\S+) \.\.\. FAILED", line)
        if m:
            failed.append(m.group(1))
    print(p, f, i)
    print(" ".join(sorted(set(failed))) or "-")

def summary(report):
    refused = {}
    kinds = {}
    unreadable = []
    for line in open(report):
        row = json.loads(line)
        if "unreadable" in row:
            unreadable.append(row["file"] + ": " + row["unreadable"])
            continue
        for k, n in row["annotated"].items():
            kinds[k] = kinds.get(k, 0) + n
        for r in row["refused"]:
            refused.setdefault(r["message"], []).append("%s:%s:%s (%s)" % (
                row["file"], r["line"], r["col"], r["item"]))
    total_refused = sum(len(v) for v in refused.values())
    total = sum(kinds.values())
    print("  annotated: %d (%s), kept %d" % (total, ", ".join(
        "%s %d" % kv for kv in sorted(kinds.items())), total - total_refused))
    print("  refused by the engine: %d" % total_refused)
    for msg, where in sorted(refused.items(), key=lambda kv: -len(kv[1])):
        print("    %3d  %s" % (len(where), msg))
        print("         e.g. %s" % ", ".join(where[:3]))
    for u in unreadable:
        print("  not read, left as is: " + u)

def rustc_summary(report):
    """The items rustc refused, grouped by message."""
    if not os.path.exists(report):
        return
    by_msg = {}
    for line in open(report):
        row = json.loads(line)
        by_msg.setdefault(row["message"], []).append("%s:%d:%d (%s)" % (
            row["file"], row["line"], row["col"], row["item"]))
    total = sum(len(v) for v in by_msg.values())
    print("  annotations rustc refused (taken off before the test run): %d" % total)
    for msg, where in sorted(by_msg.items(), key=lambda kv: -len(kv[1])):
        print("    %3d  %s" % (len(where), msg))
        print("         e.g. %s" % ", ".join(where[:3]))

cmd = sys.argv[1]
if cmd == "manifest":
    prepare_manifest(sys.argv[2], sys.argv[3] if len(sys.argv) > 3 else None)
elif cmd == "annotate":
    annotate(*sys.argv[2:6])
elif cmd == "extern-crate":
    add_extern_crate(sys.argv[2], sys.argv[3])
elif cmd == "tests":
    test_counts(sys.argv[2])
elif cmd == "summary":
    summary(sys.argv[2])
elif cmd == "unannotate":
    unannotate_rustc_errors(*sys.argv[2:7])
elif cmd == "rustc-summary":
    rustc_summary(sys.argv[2])
PY
}

# Runs `cargo test` in $1 with the target selection $2, output to $3; prints ok/FAILED.
run_tests() {
  local dir="$1" sel="$2" log="$3"
  # shellcheck disable=SC2086
  if (cd "$dir" && cargo test --offline $sel) >"$log" 2>&1; then
    echo ok
  elif grep -qE '^error(\[E[0-9]+\])?:|could not compile' "$log"; then
    echo "BUILD-FAILED"
  else
    echo "tests-failed"
  fi
}

status=0
summary_file="$work/summary.txt"
: >"$summary_file"
for name in "${crates[@]}"; do
  src="$(crate_dir "$name")"
  if [ -z "$src" ] && [ "$(id -u)" = 0 ]; then
    apt-get install -y "librust-$name-dev" >/dev/null 2>&1 || true
    src="$(crate_dir "$name")"
  fi
  if [ -z "$src" ]; then
    echo "== $name: not in $registry (apt-get install librust-$name-dev)" | tee -a "$summary_file"
    status=1
    continue
  fi
  base="$work/$(basename "$src")"
  rm -rf "$base"
  mkdir -p "$base"
  cp -r "$src" "$base/plain"
  cp -r "$src" "$base/macros"
  rm -f "$base/plain/.cargo-checksum.json" "$base/macros/.cargo-checksum.json"
  { read -r dropped; read -r edition; } < <(helper manifest "$base/plain/Cargo.toml")
  helper manifest "$base/macros/Cargo.toml" "$root" >/dev/null
  helper annotate "$expand" "$base/macros" "$attr" "$base/annotations.jsonl"
  [ "$edition" != 2015 ] || helper extern-crate "$expand" "$base/macros"

  sel="--lib --tests"
  plain="$(run_tests "$base/plain" "$sel" "$base/plain.log")"
  if [ "$plain" = BUILD-FAILED ]; then
    sel="--lib"
    plain="$(run_tests "$base/plain" "$sel" "$base/plain.log")"
  fi
  macros="$(run_tests "$base/macros" "$sel" "$base/macros.log")"
  first_build="$macros"
  cp "$base/macros.log" "$base/macros-first.log"
  rm -f "$base/rustc-refused.jsonl"
  # Where rustc refuses what the engine made, take those annotations off and build again, so the
  # remaining annotations still get their test run; each round may uncover later errors.
  # Only with a baseline that builds: otherwise the errors are not the macros' doing.
  for _ in 1 2 3 4 5 6 7 8; do
    if [ "$macros" != BUILD-FAILED ] || [ "$plain" = BUILD-FAILED ]; then break; fi
    removed="$(helper unannotate "$expand" "$base/macros" "$attr" "$base/macros.log" "$base/rustc-refused.jsonl")"
    [ "$removed" -gt 0 ] || break
    macros="$(run_tests "$base/macros" "$sel" "$base/macros.log")"
  done
  { read -r pp pf pi; read -r pfailed; } < <(helper tests "$base/plain.log")
  { read -r mp mf mi; read -r mfailed; } < <(helper tests "$base/macros.log")
  new_failures="$(comm -13 <(tr ' ' '\n' <<<"$pfailed" | sort) <(tr ' ' '\n' <<<"$mfailed" | sort) | grep -v '^-$' || true)"
  {
    echo "== $(basename "$src") (edition $edition; cargo test $sel; dev-dependencies dropped: $dropped)"
    helper summary "$base/annotations.jsonl"
    echo "  without macros: $plain, $pp passed, $pf failed, $pi ignored"
    [ "$plain" != BUILD-FAILED ] || echo "  (no baseline: the crate does not build here without the macros; $base/plain.log)"
    echo "  first build with macros: $first_build ($base/macros-first.log)"
    helper rustc-summary "$base/rustc-refused.jsonl"
    echo "  annotations in the tested build: $(grep -roF --include='*.rs' "$attr" "$base/macros" | wc -l)"
    echo "  with macros:    $macros, $mp passed, $mf failed, $mi ignored"
    if [ "$macros" = BUILD-FAILED ]; then
      echo "  compile errors left with macros ($base/macros.log):"
      grep -E '^error' "$base/macros.log" | sort | uniq -c | sort -rn | head -n 10 | sed 's/^/    /'
    fi
    [ -z "$new_failures" ] || echo "  failing only with macros: $(tr '\n' ' ' <<<"$new_failures")"
  } | tee -a "$summary_file"
  if [ "$plain" != BUILD-FAILED ] && { [ "$macros" = BUILD-FAILED ] || [ -n "$new_failures" ] || [ "$mp" -lt "$pp" ]; }; then
    status=1
  fi
done
echo
echo "copies and logs: $work (summary: $summary_file)"
exit "$status"
