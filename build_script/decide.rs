//! What build.rs decides from its inputs, as plain functions of text: which variable names the
//! compiler, which flags cargo's profile asks for, what the compiler's predefined macros say, and
//! how the sources split into units. build.rs includes this file, and tests/build_decisions.rs
//! tests it, so nothing here reads the environment or runs a program.

/// The names a host build looks `var` up under, most specific first, as the cc ecosystem does:
/// `VAR_<host>`, `VAR_<host with underscores>`, `HOST_VAR`, then `VAR`.
pub fn host_var_names(var: &str, host: &str) -> [String; 4] {
    [
        format!("{}_{}", var, host),
        format!("{}_{}", var, host.replace('-', "_")),
        format!("HOST_{}", var),
        var.to_string(),
    ]
}

/// What the probe learnt from the compiler's predefined macros (`-E -dM`).
#[derive(Debug, PartialEq)]
pub struct Probe {
    /// `__cplusplus`, 0 when missing.
    pub standard: u64,
    /// The C++ runtime to link: `c++` for libc++, else `stdc++`.
    pub runtime: &'static str,
    pub family: Family,
    /// `__GNUC__` where the compiler is GCC itself, else 0.
    pub gcc_major: u32,
    /// The architecture the compiler builds for, when the macros name one this script knows.
    pub arch: Option<&'static str>,
}

#[derive(Debug, PartialEq, Clone, Copy)]
pub enum Family {
    Gcc,
    Clang,
    /// Any other compiler that takes GCC's flags.
    Other,
}

/// Reads the predefined macros a compiler printed.
pub fn read_probe(macros: &str) -> Probe {
    // A macro's value, empty for one defined without; `None` for one not defined.
    let value = |name: &str| {
        macros.lines().find_map(|line| {
            let mut words = line.strip_prefix("#define ")?.split_whitespace();
            (words.next() == Some(name)).then(|| words.next().unwrap_or(""))
        })
    };
    let defined = |name: &str| value(name).is_some();
    let standard = value("__cplusplus")
        .and_then(|v| v.trim_end_matches('L').parse().ok())
        .unwrap_or(0);
    let runtime = if defined("_LIBCPP_VERSION") {
        "c++"
    } else {
        "stdc++"
    };
    // Clang and Intel's compilers define `__GNUC__` too, and say who they are.
    let family = if defined("__clang__") {
        Family::Clang
    } else if defined("__GNUC__") && !defined("__INTEL_COMPILER") {
        Family::Gcc
    } else {
        Family::Other
    };
    let gcc_major = match family {
        Family::Gcc => value("__GNUC__").and_then(|v| v.parse().ok()).unwrap_or(0),
        _ => 0,
    };
    let arch = ARCH_MACROS
        .iter()
        .find(|(macro_name, _)| defined(macro_name))
        .map(|&(_, arch)| arch);
    Probe {
        standard,
        runtime,
        family,
        gcc_major,
        arch,
    }
}

/// Each architecture's predefined macro, the 64-bit forms before the 32-bit ones they imply.
const ARCH_MACROS: [(&str, &str); 10] = [
    ("__x86_64__", "x86_64"),
    ("__i386__", "x86"),
    ("__aarch64__", "aarch64"),
    ("__arm__", "arm"),
    ("__powerpc64__", "powerpc64"),
    ("__powerpc__", "powerpc"),
    ("__s390x__", "s390x"),
    ("__loongarch64", "loongarch64"),
    ("__mips64", "mips64"),
    ("__mips__", "mips"),
];

/// The architecture a target triple names, in the probe's terms; `None` for one this script does
/// not know (then the compiler is not checked against it).
pub fn triple_arch(triple: &str) -> Option<&'static str> {
    let arch = triple.split('-').next().unwrap_or("");
    Some(match arch {
        "x86_64" => "x86_64",
        "i386" | "i586" | "i686" => "x86",
        "aarch64" | "arm64" => "aarch64",
        "powerpc64" | "powerpc64le" => "powerpc64",
        "powerpc" => "powerpc",
        "s390x" => "s390x",
        "loongarch64" => "loongarch64",
        "mips64" | "mips64el" => "mips64",
        "mips" | "mipsel" => "mips",
        _ if arch.starts_with("arm") || arch.starts_with("thumb") => "arm",
        _ => return None,
    })
}

/// Flags that cost nothing in meaning and pay in compile time. GCC 12 and later fold calls of
/// `std::move`, `std::forward` and their kin in its front end when optimising; at `-O0` each
/// becomes a function per type instead, unless asked for with `-ffold-simple-inlines`.
pub fn front_end_flags(probe: &Probe) -> &'static [&'static str] {
    if probe.family == Family::Gcc && probe.gcc_major >= 12 {
        &["-ffold-simple-inlines"]
    } else {
        &[]
    }
}

/// The optimisation flag for cargo's `OPT_LEVEL`, as cc-based crates map it: `-O0` to `-O3`,
/// `s` to `-Os`, and `z` to `-Oz` where the compiler is Clang (others get `-Os`).
pub fn opt_flag(opt_level: &str, family: Family) -> Result<&'static str, String> {
    Ok(match opt_level {
        "0" => "-O0",
        "1" => "-O1",
        "2" => "-O2",
        "3" => "-O3",
        "s" => "-Os",
        "z" if family == Family::Clang => "-Oz",
        "z" => "-Os",
        other => {
            return Err(format!(
                "unknown OPT_LEVEL `{}` (cargo sets 0 to 3, s or z)",
                other
            ))
        }
    })
}

/// The debug-information flag for cargo's `DEBUG`: none when it is off, line tables alone when
/// the profile asks for only those, else `-g`.
pub fn debug_flag(debug: &str, family: Family) -> Option<&'static str> {
    match debug {
        "" | "false" | "0" | "none" => None,
        "line-tables-only" if family == Family::Clang => Some("-gline-tables-only"),
        "line-directives-only" if family == Family::Clang => Some("-gline-directives-only"),
        "line-tables-only" | "line-directives-only" => Some("-g1"),
        _ => Some("-g"),
    }
}

/// Splits sources of the given sizes, in path order, into at most `count` runs of consecutive
/// sources of about equal size. A folder's sources use the same templates, so a unit that holds
/// the folder compiles each of them once. Answers each source's unit, numbered from 0 without
/// gaps.
pub fn units(sizes: &[u64], count: usize) -> Vec<usize> {
    let count = count.max(1) as u64;
    // Every source costs something, an empty one too.
    let weights: Vec<u64> = sizes.iter().map(|&size| size + 1).collect();
    let total: u64 = weights.iter().sum();
    let mut before = 0;
    let mut unit_of: Vec<usize> = Vec::with_capacity(sizes.len());
    for weight in weights {
        // The unit the source's midpoint falls in.
        let unit = ((2 * before + weight) * count / (2 * total)).min(count - 1) as usize;
        before += weight;
        // A source larger than a unit's share leaves the units it spans empty: close the gap.
        let next = unit_of.last().map_or(0, |&last| last + 1);
        unit_of.push(unit.min(next));
    }
    unit_of
}
