#!/usr/bin/env python3
"""Writes engine/features/target_features.inc, per architecture family: the target feature names
`dispatch!` knows, the ones each run-time detection macro of the standard library accepts, and
which features each name implies.

- Target feature names: the "Features supported by rustc for this target" section of
  `rustc --print target-features --target T` for the family's target T (printing the features of
  another target needs no standard library for it) of the current rustc, and the names among
  those and the detected ones that the crate's minimum Rust enables with `-C target-feature=+NAME`
  (Debian's rustc 1.63 cannot list them), so that a name either accepts is known.
- Detected names: the `@FEATURE` and `@BIND_FEATURE_NAME` entries of the standard library's
  std_detect sources (`is_x86_feature_detected!`, `is_aarch64_feature_detected!`) of both. The
  sources come from the rust-src component (rustup) or package (Debian) when installed, else from
  the rendered sources of the rust-docs component.
- Implications: the `target_feature` values `rustc --print cfg -C target-feature=+NAME` reports,
  on a target of the family whose baseline is small.

Run from the repository root: python3 gen/gen_target_features.py [--verify]
`--verify` also compiles one call of `is_x86_feature_detected!` per x86 name rustc lists and
checks that exactly the names in the table compile (an unstable one may ask for its feature gate).
"""
import concurrent.futures
import html
import os
import re
import subprocess
import sys
import tempfile
import textwrap

RUSTC = os.environ.get("RUSTC", "rustc")
# The crate's minimum Rust (Debian's rustc 1.63): its names are known too, so that code written
# for it is not refused.
RUSTC_MIN = os.environ.get("RUSTC_MIN", "/usr/bin/rustc")
# Architecture family -> (its tables' prefix, the target its names are listed for, the target the
# implications of a family with a detection macro are asked of: one whose baseline holds as few
# features as the family allows).
FAMILIES = {
    "x86": ("X86", "x86_64-unknown-linux-gnu", "i586-unknown-linux-gnu"),
    "aarch64": ("Aarch64", "aarch64-unknown-linux-gnu", "aarch64-unknown-linux-gnu"),
    "arm": ("Arm", "armv7-unknown-linux-gnueabihf", "armv7-unknown-linux-gnueabihf"),
    "riscv": ("Riscv", "riscv64gc-unknown-linux-gnu", "riscv64gc-unknown-linux-gnu"),
    "powerpc": ("Powerpc", "powerpc64le-unknown-linux-gnu", "powerpc64le-unknown-linux-gnu"),
    "wasm": ("Wasm", "wasm32-unknown-unknown", "wasm32-unknown-unknown"),
    "loongarch": ("Loongarch", "loongarch64-unknown-linux-gnu", "loongarch64-unknown-linux-gnu"),
}
# Detection macro -> its std_detect source file.
DETECTORS = {"x86": "x86.rs", "aarch64": "aarch64.rs"}
OUT = "engine/features/target_features.inc"


def run(args):
    return subprocess.run(args, check=True, capture_output=True, text=True).stdout


def rustc_features(rustc, target):
    """The target_feature names `rustc` lists for `target`."""
    text = run([rustc, "--print", "target-features", "--target", target])
    names = []
    in_section = False
    for line in text.splitlines():
        if line.startswith("Features supported by rustc for this target"):
            in_section = True
        elif in_section:
            if not line.strip():
                break
            names.append(line.split()[0])
    return set(names)


def implied(target, name, rustc=RUSTC):
    """The features `rustc` enables, in cfg, for `-C target-feature=+name` on `target`."""
    r = subprocess.run([rustc, "--print", "cfg", "--target", target, "-C",
                        "target-feature=+" + name], capture_output=True, text=True)
    return set(re.findall(r'^target_feature="([^"]+)"$', r.stdout, re.M))


def enabled_by(rustc, target, candidates):
    """The candidates `rustc` enables on `target` when asked to: the names it accepts in
    `target_feature` on a stable build (Debian's rustc 1.63 cannot list them, its LLVM is not
    rustc's own)."""
    names = sorted(candidates)
    with concurrent.futures.ThreadPoolExecutor(max_workers=8) as pool:
        found = pool.map(lambda n: n in implied(target, n, rustc), names)
    return {n for n, ok in zip(names, found) if ok}


def std_detect_source(rustc, file):
    sysroot = run([rustc, "--print", "sysroot"]).strip()
    library = os.path.join(sysroot, "lib/rustlib/src/rust/library")
    for crate in ("std_detect", "stdarch/crates/std_detect"):
        path = os.path.join(library, crate, "src/detect/arch", file)
        if os.path.exists(path):
            return open(path, encoding="utf-8").read()
    rendered = os.path.join(sysroot, "share/doc/rust/html/src/std_detect/detect/arch", file + ".html")
    if os.path.exists(rendered):
        text = open(rendered, encoding="utf-8").read()
        # The line numbers are anchors of their own; only the code spans remain.
        text = re.sub(r"<a [^>]*data-nosnippet[^>]*>\d+</a>", "", text)
        return html.unescape(re.sub(r"<[^>]+>", "", text))
    sys.exit(f"no std_detect source for {file} of {rustc}: install rust-src (Debian) or the "
             "rust-src or rust-docs component (rustup)")


def detected_features(rustc, file):
    source = std_detect_source(rustc, file)
    names = set(re.findall(r'@FEATURE:\s*#\[[^\]]*\]\s*\w+\s*:\s*"([^"]+)"', source))
    names |= set(re.findall(r'@BIND_FEATURE_NAME:\s*"([^"]+)"', source))
    if not names:
        sys.exit(f"no detected features found in {file} of {rustc}")
    return names


def cpp_list(name, comment, names):
    lines = ["// " + line for line in textwrap.wrap(comment, 97, break_on_hyphens=False)]
    lines.append(f"constexpr std::string_view {name}[] = {{")
    row = "   "
    for n in sorted(names):
        item = f' "{n}",'
        if len(row) + len(item) > 100:
            lines.append(row)
            row = "   "
        row += item
    lines.append(row)
    lines.append("};")
    return "\n".join(lines)


def verify_x86(listed, detected):
    """Compiles `is_x86_feature_detected!(name)` for every listed name; returns the mismatches."""

    def compiles(name):
        with tempfile.TemporaryDirectory() as tmp:
            src = os.path.join(tmp, "probe.rs")
            with open(src, "w") as f:
                f.write(f'pub fn probe() -> bool {{ std::is_x86_feature_detected!("{name}") }}\n')
            r = subprocess.run(
                [RUSTC, "--edition", "2021", "--crate-type", "lib", "--emit", "metadata",
                 "--out-dir", tmp, src],
                capture_output=True, text=True)
            # An unstable name is accepted by the macro; only its gate is missing on stable.
            return r.returncode == 0 or "error[E0658]" in r.stderr and "unknown" not in r.stderr

    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        results = dict(zip(sorted(listed), pool.map(compiles, sorted(listed))))
    return [n for n, ok in results.items() if ok != (n in detected)]


def implication_rows(target, names):
    """A `{"name", "implied,.."}` row for each name that implies others, sorted by name."""
    with concurrent.futures.ThreadPoolExecutor(max_workers=8) as pool:
        implications = dict(zip(names, pool.map(lambda n: implied(target, n), names)))
    rows = []
    for name in sorted(names):
        others = sorted(implications[name] - {name})
        if others:
            rows.append(f'{{"{name}", "{",".join(others)}"}}')
    return rows


def cpp_rows(name, comment, rows):
    lines = ["// " + line for line in textwrap.wrap(comment, 97, break_on_hyphens=False)]
    lines.append(f"constexpr Implication {name}[] = {{")
    lines += ["    " + row + "," for row in rows]
    lines.append("};")
    return "\n".join(lines)


def main():
    versions = [run([r, "--version"]).split()[1] for r in (RUSTC_MIN, RUSTC)]
    parts = [
        f"// Generated by gen/gen_target_features.py from rustc {versions[0]} and {versions[1]}; "
        "do not edit.",
        "// Every list is sorted by bytes, for binary search.",
    ]
    for family, (prefix, target, implied_on) in FAMILIES.items():
        now = rustc_features(RUSTC, target)
        if not now:
            sys.exit(f"no rustc features found for {target}")
        detected = set()
        if family in DETECTORS:
            detected = (detected_features(RUSTC, DETECTORS[family])
                        | detected_features(RUSTC_MIN, DETECTORS[family]))
        names = now | enabled_by(RUSTC_MIN, target, now | detected)
        parts += ["", cpp_list(f"k{prefix}TargetFeatures",
                               f"The {family} names rustc {versions[0]} or {versions[1]} lists "
                               f"for {target}.", names)]
        if family in DETECTORS:
            if family == "x86" and "--verify" in sys.argv[1:]:
                wrong = verify_x86(now, detected)
                if wrong:
                    sys.exit("is_x86_feature_detected! disagrees with the table on: "
                             + ", ".join(wrong))
                print("is_x86_feature_detected! accepts exactly the x86 names of the table")
            refused = sorted(names - detected)
            parts += ["", cpp_list(f"k{prefix}Detected",
                                   f"The names is_{family}_feature_detected! of rustc "
                                   f"{versions[0]} or {versions[1]} accepts (it refuses "
                                   + ", ".join(refused) + ").", detected)]
            rows = implication_rows(implied_on, sorted(now))
            if not rows:
                sys.exit(f"no implications found on {implied_on}")
            parts += ["", cpp_rows(f"k{prefix}Implied",
                                   f"The {family} names that imply others: the features rustc "
                                   f"{versions[1]} enables with each on {implied_on}.", rows)]
        print(f"{family}: {len(names)} names")
    parts.append("")
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    with open(OUT, "w") as f:
        f.write("\n".join(parts))
    # The checked-in form is the formatted one (the format check covers it).
    subprocess.run(["clang-format", "-i", OUT], check=True)
    print(f"wrote {OUT}")


if __name__ == "__main__":
    main()
