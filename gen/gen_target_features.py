#!/usr/bin/env python3
"""Writes engine/features/target_features.inc: the target feature names `dispatch!` knows, and the
ones each run-time detection macro of the standard library accepts.

- Known names: the "Features supported by rustc for this target" section of
  `rustc --print target-features --target T` for each target of TARGETS (printing the features of
  another target needs no standard library for it).
- Detected names: the `@FEATURE` and `@BIND_FEATURE_NAME` entries of the standard library's
  std_detect sources (`is_x86_feature_detected!`, `is_aarch64_feature_detected!`), kept where
  rustc lists the name for that architecture. The sources come from the rust-src component when it
  is installed, else from the rendered sources of the rust-docs component.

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
TARGETS = [
    "x86_64-unknown-linux-gnu",
    "aarch64-unknown-linux-gnu",
    "armv7-unknown-linux-gnueabihf",
    "riscv64gc-unknown-linux-gnu",
    "powerpc64le-unknown-linux-gnu",
    "wasm32-unknown-unknown",
    "loongarch64-unknown-linux-gnu",
]
# Detection macro -> (its std_detect source file, the target whose list it is checked against).
DETECTORS = {
    "x86": ("x86.rs", "x86_64-unknown-linux-gnu"),
    "aarch64": ("aarch64.rs", "aarch64-unknown-linux-gnu"),
}
OUT = "engine/features/target_features.inc"


def run(args):
    return subprocess.run(args, check=True, capture_output=True, text=True).stdout


def rustc_features(target):
    text = run([RUSTC, "--print", "target-features", "--target", target])
    names = []
    in_section = False
    for line in text.splitlines():
        if line.startswith("Features supported by rustc for this target"):
            in_section = True
        elif in_section:
            if not line.strip():
                break
            names.append(line.split()[0])
    if not names:
        sys.exit(f"no rustc features found for {target}")
    return set(names)


def std_detect_source(file):
    sysroot = run([RUSTC, "--print", "sysroot"]).strip()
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
    sys.exit(f"no std_detect source for {file}: install the rust-src or rust-docs component")


def detected_features(file):
    source = std_detect_source(file)
    names = set(re.findall(r'@FEATURE:\s*#\[[^\]]*\]\s*\w+\s*:\s*"([^"]+)"', source))
    names |= set(re.findall(r'@BIND_FEATURE_NAME:\s*"([^"]+)"', source))
    if not names:
        sys.exit(f"no detected features found in {file}")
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


def main():
    per_target = {t: rustc_features(t) for t in TARGETS}
    known = set().union(*per_target.values())
    detected = {}
    for arch, (file, target) in DETECTORS.items():
        detected[arch] = detected_features(file) & per_target[target]
    if "--verify" in sys.argv[1:]:
        wrong = verify_x86(per_target["x86_64-unknown-linux-gnu"], detected["x86"])
        if wrong:
            sys.exit("is_x86_feature_detected! disagrees with the table on: " + ", ".join(wrong))
        print("is_x86_feature_detected! accepts exactly the x86 names of the table")
    version = run([RUSTC, "--version"]).split()[1]
    refused = sorted(per_target["x86_64-unknown-linux-gnu"] - detected["x86"])
    parts = [
        f"// Generated by gen/gen_target_features.py from rustc {version}; do not edit.",
        "// Every list is sorted by bytes, for binary search.",
        "",
        cpp_list("kKnownFeatures", "Every name rustc lists for " + ", ".join(TARGETS) + ".",
                 known),
        "",
        cpp_list("kX86Detected",
                 "The x86 names is_x86_feature_detected! accepts (it refuses "
                 + ", ".join(refused) + ").", detected["x86"]),
        "",
        cpp_list("kAarch64Detected", "The aarch64 names is_aarch64_feature_detected! accepts.",
                 detected["aarch64"]),
        "",
    ]
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    with open(OUT, "w") as f:
        f.write("\n".join(parts))
    print(f"wrote {OUT}: {len(known)} names, {len(detected['x86'])} x86 and "
          f"{len(detected['aarch64'])} aarch64 detected")


if __name__ == "__main__":
    main()
