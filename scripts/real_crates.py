#!/usr/bin/env python3
"""Helpers of scripts/real-crates.sh, one subcommand each:

  manifest CARGO_TOML [MORVITH_ROOT]   drop dev-dependencies Debian cannot serve; add the
                                       morvith_derive dependency; print dropped names, edition
  annotate EXPAND CRATE ATTR REPORT [SKIPS NAME]
                                       put ATTR on every item the engine accepts, but the
                                       blocks SKIPS lists for crate NAME (README known limits)
  extern-crate EXPAND CRATE            2015 edition: `extern crate morvith_derive;` in the root
  tests LOG                            passed/failed/ignored counts and failed test names
  compare PLAIN_LOG MACROS_LOG         the tests that pass without the macros and not with them
  test-targets CRATE                   the crate's integration test targets, one a line
  summary REPORT                       what was annotated and what the engine refused
"""
import json
import os
import re
import subprocess
import sys
import tempfile

REGISTRY = "/usr/share/cargo/registry"
# The item kinds the attribute takes: functions, impl blocks (inherent and trait), inline modules.
ANNOTATED_KINDS = ("fn", "impl", "impl-trait", "mod")
ENGINE_ERROR = re.compile(r"^(.*?):(\d+):(\d+): error: (.*)$")


def registry_versions(name):
    out = []
    for d in os.listdir(REGISTRY):
        m = re.fullmatch(re.escape(name) + r"-(\d+)\.(\d+)\.(\d+)(?:[-+].*)?", d)
        if m:
            out.append(tuple(int(x) for x in m.groups()))
    return out


def requirement_met(req, have):
    """Whether version `have` meets a cargo requirement (caret, `=`, `~`, `>=`; roughly)."""
    m = re.fullmatch(r"(\^|=|~|>=)?\s*(\d+)(?:\.(\d+))?(?:\.(\d+))?.*", req.strip())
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


def prepare_manifest(path, morvith_root=None):
    text = open(path, encoding="utf-8").read()
    kept, dropped = [], []
    for section in re.split(r"(?m)^(?=\[)", text):
        m = re.match(r"\[(?:target\.[^\]]*\.)?dev-dependencies\.([A-Za-z0-9_-]+)\]", section)
        if m:
            pkg = re.search(r'(?m)^package\s*=\s*"([^"]+)"', section)
            name = pkg.group(1) if pkg else m.group(1)
            ver = re.search(r'(?m)^version\s*=\s*"([^"]+)"', section)
            req = (ver.group(1) if ver else "*").split(",")[0]
            if not any(requirement_met(req, v) for v in registry_versions(name)):
                dropped.append(m.group(1))
                continue
        kept.append(section)
    text = "".join(kept)
    if morvith_root:
        text = text.rstrip("\n") + '\n\n[dependencies.morvith_derive]\npath = "%s"\n' % morvith_root
    open(path, "w", encoding="utf-8").write(text)
    edition = re.search(r'(?m)^edition\s*=\s*"(\d+)"', text)
    print(" ".join(dropped) or "-")
    print(edition.group(1) if edition else "2015")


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
        subdirs[:] = [s for s in subdirs if not os.path.exists(os.path.join(d, s, "Cargo.toml"))]
        for f in files:
            if f.endswith(".rs") and not (rel == "." and f == "build.rs"):
                out.append(os.path.join(d, f))
    return sorted(out)


def run_expand(expand, *args):
    return subprocess.run([expand, *args], capture_output=True, text=True)


def list_items(expand, path):
    """The top-level items of a file: [((line, col), (end_line, end_col), kind, name)]."""
    r = run_expand(expand, "--items", path)
    if r.returncode != 0:
        return None, r.stderr.strip()
    out = []
    for line in r.stdout.splitlines():
        start, end, kind, name = line.split(" ", 3)
        out.append((tuple(map(int, start.split(":"))), tuple(map(int, end.split(":"))), kind, name))
    return out, ""


def file_tokens(expand, path):
    """The tokens of a file: [((line, col), kind, text)], kind as `--tokens` prints it."""
    out = []
    for line in run_expand(expand, "--tokens", path).stdout.splitlines():
        m = re.match(r"(\d+):(\d+) (\S+) ?(.*)", line)
        if m:  # other lines are the rest of a literal that spans lines
            out.append(((int(m.group(1)), int(m.group(2))), m.group(3), m.group(4)))
    return out


def module_body(tokens, start, end):
    """The (open, close) positions of the braces of the inline module at start..end."""
    seen_mod = False
    depth = 0
    open_at = None
    for at, kind, text in tokens:
        if at < start or at > end:
            continue
        if open_at is None:
            seen_mod = seen_mod or (kind == "ident" and text == "mod")
            if seen_mod and kind == "open{":
                open_at = at
                depth = 1
            continue
        if kind.startswith("open"):
            depth += 1
        elif kind.startswith("close"):
            depth -= 1
            if depth == 0:
                return open_at, at
    return None


def impl_trait_returns(tokens):
    """Positions of `->` followed by `impl` before the `{` or `;` that ends the signature: a
    method cannot return `impl Trait` through the companion trait, a known limit of the
    attribute."""
    out = []
    for i in range(len(tokens) - 1):
        at, kind, text = tokens[i]
        if not (kind == "punct-joint" and text == "-" and tokens[i + 1][2] == ">"):
            continue
        depth = 0
        for _, k, t in tokens[i + 2:]:
            if depth == 0 and (k == "open{" or (k.startswith("punct") and t == ";")):
                break
            if k.startswith("open"):
                depth += 1
            elif k.startswith("close"):
                depth -= 1
                if depth < 0:
                    break
            elif k == "ident" and t == "impl":
                out.append(at)
                break
    return out


def nested_items(expand, path, lines, body):
    """The direct items of a module body, listed from a copy of the file in which everything
    outside the body is blanked, so that their positions are those of the file itself."""
    (ol, oc), (cl, cc) = body
    blank = []
    for n, s in enumerate(lines, start=1):
        keep = "".join(ch if (n, i) > (ol, oc) and (n, i) < (cl, cc) else " "
                       for i, ch in enumerate(s, start=1))
        blank.append(keep)
    with tempfile.NamedTemporaryFile("w", suffix=".rs", encoding="utf-8", delete=False) as f:
        f.write("\n".join(blank))
        tmp = f.name
    try:
        found, _ = list_items(expand, tmp)
    finally:
        os.unlink(tmp)
    return found or []


def insert_at(lines, positions, text):
    """Inserts `text` before each (line, column) (1-based, columns in chars), in place."""
    for line, col in sorted(positions, reverse=True):
        s = lines[line - 1]
        lines[line - 1] = s[:col - 1] + text + s[col - 1:]


def remove_at(lines, positions, text):
    for line, col in sorted(positions, reverse=True):
        s = lines[line - 1]
        lines[line - 1] = s[:col - 1] + s[col - 1 + len(text):]


def at_text(lines, at):
    """` at `TEXT``: the attribute or word the engine points at, for grouping refusals."""
    rest = lines[at[0] - 1][at[1] - 1:]
    m = re.match(r"#!?\[[^\]]*\]?|\w+|\S", rest)
    return " at `%s`" % m.group(0) if m else ""


def shifted(annotated, at, delta):
    """The annotated items after `delta` characters were inserted (or removed) at `at`: starts
    and ends later on the same line move."""
    def move(p):
        return (p[0], p[1] + delta) if p[0] == at[0] and p[1] > at[1] else p
    return {move(s): (k, n, move(e)) for s, (k, n, e) in annotated.items()}


def read_skips(path, crate):
    """The blocks left unannotated for `crate` as a README known limit: {file: [(head, why)]}.
    A line of SKIPS is `CRATE | FILE | HEAD | WHY`: HEAD is the start of the block's first line
    as written, leading spaces left out."""
    skips = {}
    for line in open(path, encoding="utf-8"):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        name, file, head, why = [x.strip() for x in line.split("|", 3)]
        if name == crate:
            skips.setdefault(file, []).append((head, why))
    return skips


def annotate_file(expand, path, attr, skips=()):
    """Annotates every item the engine accepts: first the file's top-level functions, impl
    blocks and modules; where the engine refuses an annotation, it comes off, and a refused
    module has its own items annotated instead; the blocks of `skips` ([(head, why)]) are left
    as written. Returns (kinds annotated, refusals, skip heads matched)."""
    mark = attr + " "
    found, err = list_items(expand, path)
    if found is None:
        return None, err, set()
    lines = open(path, encoding="utf-8").read().split("\n")
    refused = []
    matched = set()

    def skipped(s, k, n):
        first = lines[s[0] - 1][s[1] - 1:]
        for head, why in skips:
            if first.startswith(head):
                matched.add(head)
                refused.append({"line": s[0], "col": s[1], "item": k + " " + n,
                                "message": "known limit: " + why + ", not annotated"})
                return True
        return False

    def select(items):
        """The items to annotate. An impl block with a method returning `impl Trait` is left
        alone, as a module holding one is, whose own items are selected instead."""
        tokens = file_tokens(expand, path)
        limits = impl_trait_returns(tokens)
        out = []
        for s, e, k, n in items:
            if k not in ANNOTATED_KINDS or skipped(s, k, n):
                continue
            if not any(s <= at <= e for at in limits):
                out.append((s, e, k, n))
            elif k == "mod":
                body = module_body(tokens, s, e)
                if body:
                    out += select(nested_items(expand, path, lines, body))
            elif k != "fn":
                refused.append({"line": s[0], "col": s[1], "item": k + " " + n, "message":
                                "known limit: a method returns `impl Trait`, not annotated"})
            else:
                out.append((s, e, k, n))
        return out

    # Annotated items by start position (positions of the file as it is now written).
    annotated = {}
    pending = select(found)
    for _ in range(50):
        # Annotate the pending items, the last first, so that earlier positions stay put.
        for s, e, k, n in sorted(pending, reverse=True):
            insert_at(lines, [s], mark)
            annotated = shifted(annotated, s, len(mark))
            annotated[s] = (k, n, (e[0], e[1] + len(mark)) if e[0] == s[0] else e)
        pending = []
        open(path, "w", encoding="utf-8").write("\n".join(lines))
        r = run_expand(expand, path)
        errors = [m for m in map(ENGINE_ERROR.match, r.stderr.splitlines()) if m]
        if r.returncode == 0 or not errors:
            break
        owners = set()
        for m in errors:
            at = (int(m.group(2)), int(m.group(3)))
            # The innermost annotated item holding the error.
            holding = [s for s, (k, n, e) in annotated.items() if s <= at <= e]
            if holding and max(holding) not in owners:
                s = max(holding)
                owners.add(s)
                k, n, _ = annotated[s]
                refused.append({"line": at[0], "col": at[1], "item": k + " " + n,
                                "message": m.group(4) + at_text(lines, at)})
        if not owners:
            break
        modules = {}  # refused modules, kept in the same form as `annotated`
        for s in sorted(owners, reverse=True):
            remove_at(lines, [s], mark)
            k, n, e = annotated.pop(s)
            annotated = shifted(annotated, s, -len(mark))
            modules = shifted(modules, s, -len(mark))
            if k == "mod":
                modules[s] = (k, n, (e[0], e[1] - len(mark)) if e[0] == s[0] else e)
        open(path, "w", encoding="utf-8").write("\n".join(lines))
        # A refused module has its own items annotated instead.
        tokens = file_tokens(expand, path)
        for s, (_, _, e) in modules.items():
            body = module_body(tokens, s, e)
            if body:
                pending += select(nested_items(expand, path, lines, body))
    open(path, "w", encoding="utf-8").write("\n".join(lines))
    kinds = {}
    for k, _, _ in annotated.values():
        kinds[k] = kinds.get(k, 0) + 1
    return kinds, refused, matched


def annotate(expand, crate, attr, report, skips_path=None, name=None):
    root = lib_root(crate)
    skips = read_skips(skips_path, name) if skips_path else {}
    unmatched = {(f, h) for f, entries in skips.items() for h, _ in entries}
    with open(report, "w") as out:
        for path in source_files(crate):
            rel = os.path.relpath(path, crate)
            kinds, refused, matched = annotate_file(expand, path, attr, skips.get(rel, ()))
            unmatched -= {(rel, h) for h in matched}
            if kinds is None:
                row = {"file": rel, "unreadable": refused}
            else:
                row = {"file": rel, "annotated": kinds, "refused": refused,
                       "root": os.path.abspath(path) == os.path.abspath(root)}
            out.write(json.dumps(row) + "\n")
    # A skip that names no block would hide nothing and let the list go stale.
    for f, h in sorted(unmatched):
        sys.exit("%s: no block of %s starts with `%s`" % (skips_path, f, h))


def add_extern_crate(expand, crate):
    root = lib_root(crate)
    found, _ = list_items(expand, root)
    lines = open(root, encoding="utf-8").read().split("\n")
    if found:
        insert_at(lines, [found[0][0]], "extern crate morvith_derive; ")
    else:
        lines.append("extern crate morvith_derive;")
    open(root, "w", encoding="utf-8").write("\n".join(lines))


def test_results(log):
    """{(test binary, test name): "ok" | "FAILED" | "ignored"} from a `cargo test` log."""
    results, binary = {}, "?"
    for line in open(log, encoding="utf-8", errors="replace"):
        m = re.match(r"\s*Running (?:unittests )?(\S+)", line)
        if m:
            binary = m.group(1)
        m = re.match(r"test (\S+) \.\.\. (ok|FAILED|ignored)", line)
        if m:
            results[(binary, m.group(1))] = m.group(2)
    return results


def compare(plain_log, macros_log):
    """Prints the tests that pass without the macros but fail or are missing with them, one a
    line; exits non-zero when there is one."""
    plain, macros = test_results(plain_log), test_results(macros_log)
    lost = sorted("%s %s (%s)" % (b, t, macros.get((b, t), "missing"))
                  for (b, t), r in plain.items() if r == "ok" and macros.get((b, t)) != "ok")
    for line in lost:
        print(line)
    sys.exit(1 if lost else 0)


def test_targets(crate):
    r = subprocess.run(["cargo", "metadata", "--offline", "--no-deps", "--format-version", "1"],
                       cwd=crate, capture_output=True, text=True, check=True)
    for package in json.loads(r.stdout)["packages"]:
        for target in package["targets"]:
            if "test" in target["kind"]:
                print(target["name"])


def test_counts(log):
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
    refused, kinds, unreadable = {}, {}, []
    for line in open(report):
        row = json.loads(line)
        if "unreadable" in row:
            unreadable.append(row["file"] + ": " + row["unreadable"])
            continue
        for k, n in row["annotated"].items():
            kinds[k] = kinds.get(k, 0) + n
        for r in row["refused"]:
            refused.setdefault(r["message"], []).append(
                "%s:%s:%s (%s)" % (row["file"], r["line"], r["col"], r["item"]))
    print("  annotated: %d (%s)" % (sum(kinds.values()),
                                   ", ".join("%s %d" % kv for kv in sorted(kinds.items()))))
    for title, group in (
            ("refused by the engine", {m: w for m, w in refused.items()
                                       if not m.startswith("known limit")}),
            ("left unannotated", {m: w for m, w in refused.items()
                                  if m.startswith("known limit")})):
        print("  %s: %d" % (title, sum(len(v) for v in group.values())))
        for msg, where in sorted(group.items(), key=lambda kv: -len(kv[1])):
            print("    %3d  %s" % (len(where), msg))
            print("         e.g. %s" % ", ".join(where[:3]))
    for u in unreadable:
        print("  not read, left as is: " + u)


def main(argv):
    cmd, args = argv[1], argv[2:]
    if cmd == "manifest":
        prepare_manifest(*args)
    elif cmd == "annotate":
        annotate(*args)
    elif cmd == "extern-crate":
        add_extern_crate(*args)
    elif cmd == "compare":
        compare(*args)
    elif cmd == "test-targets":
        test_targets(*args)
    elif cmd == "tests":
        test_counts(*args)
    elif cmd == "summary":
        summary(*args)
    else:
        sys.exit("unknown subcommand " + cmd)


if __name__ == "__main__":
    main(sys.argv)
