//! What build.rs decides, from cargo's variables and the compiler's predefined macros: the
//! profile's flags, the probe's reading and the split into units.

#[path = "../build_script/decide.rs"]
mod decide;

use decide::{debug_flag, front_end_flags, opt_flag, read_probe, triple_arch, units, Family};

#[test]
fn the_profile_maps_to_flags_as_cc_based_crates_map_it() {
    let opt_cases = [
        ("0", Family::Gcc, "-O0"),
        ("1", Family::Gcc, "-O1"),
        ("2", Family::Clang, "-O2"),
        ("3", Family::Gcc, "-O3"),
        ("s", Family::Gcc, "-Os"),
        ("s", Family::Clang, "-Os"),
        // Only Clang is given -Oz.
        ("z", Family::Clang, "-Oz"),
        ("z", Family::Gcc, "-Os"),
        ("z", Family::Other, "-Os"),
    ];
    for (level, family, flag) in opt_cases {
        assert_eq!(
            opt_flag(level, family),
            Ok(flag),
            "OPT_LEVEL={} {:?}",
            level,
            family
        );
    }
    assert!(opt_flag("4", Family::Gcc).unwrap_err().contains("`4`"));

    let debug_cases = [
        ("false", Family::Gcc, None),
        ("0", Family::Clang, None),
        ("none", Family::Gcc, None),
        ("", Family::Gcc, None),
        ("true", Family::Gcc, Some("-g")),
        ("1", Family::Gcc, Some("-g")),
        ("2", Family::Clang, Some("-g")),
        ("limited", Family::Gcc, Some("-g")),
        ("full", Family::Gcc, Some("-g")),
        (
            "line-tables-only",
            Family::Clang,
            Some("-gline-tables-only"),
        ),
        ("line-tables-only", Family::Gcc, Some("-g1")),
        (
            "line-directives-only",
            Family::Clang,
            Some("-gline-directives-only"),
        ),
        ("line-directives-only", Family::Other, Some("-g1")),
    ];
    for (debug, family, flag) in debug_cases {
        assert_eq!(
            debug_flag(debug, family),
            flag,
            "DEBUG={} {:?}",
            debug,
            family
        );
    }
}

#[test]
fn the_probe_reads_standard_runtime_family_and_architecture() {
    let gcc = "#define __cplusplus 201703L\n#define __GNUC__ 12\n#define __x86_64__ 1\n";
    let probe = read_probe(gcc);
    assert_eq!(
        (probe.standard, probe.runtime, probe.family, probe.arch),
        (201703, "stdc++", Family::Gcc, Some("x86_64"))
    );
    assert_eq!(probe.gcc_major, 12);
    let clang = "#define __GNUC__ 4\n#define __clang__ 1\n#define _LIBCPP_VERSION 170000\n\
                 #define __aarch64__ 1\n#define __cplusplus 202002L\n";
    let probe = read_probe(clang);
    assert_eq!(
        (probe.standard, probe.runtime, probe.family, probe.arch),
        (202002, "c++", Family::Clang, Some("aarch64"))
    );
    // Clang's `__GNUC__` is not a GCC version.
    assert_eq!(probe.gcc_major, 0);
    // A macro's name is a whole word: `__arm__` is not read out of `__arm___x`.
    let other = "#define __INTEL_COMPILER 2021\n#define __GNUC__ 9\n#define __arm___x 1\n";
    let probe = read_probe(other);
    assert_eq!(
        (probe.standard, probe.family, probe.arch),
        (0, Family::Other, None)
    );
}

#[test]
fn only_gcc_12_and_later_is_asked_to_fold_std_move_at_o0() {
    let cases = [
        ("#define __GNUC__ 12\n", &["-ffold-simple-inlines"][..]),
        ("#define __GNUC__ 13\n", &["-ffold-simple-inlines"][..]),
        ("#define __GNUC__ 11\n", &[][..]),
        ("#define __GNUC__ 4\n#define __clang__ 1\n", &[][..]),
        (
            "#define __GNUC__ 14\n#define __INTEL_COMPILER 2021\n",
            &[][..],
        ),
    ];
    for (macros, flags) in cases {
        assert_eq!(front_end_flags(&read_probe(macros)), flags, "{}", macros);
    }
}

#[test]
fn a_compiler_for_another_architecture_than_the_host_is_told_apart() {
    // Each triple with the architecture its compilers predefine.
    let cases = [
        ("x86_64-unknown-linux-gnu", "__x86_64__", Some("x86_64")),
        ("i686-unknown-linux-gnu", "__i386__", Some("x86")),
        ("aarch64-apple-darwin", "__aarch64__", Some("aarch64")),
        ("armv7-unknown-linux-gnueabihf", "__arm__", Some("arm")),
        (
            "thumbv7neon-unknown-linux-gnueabihf",
            "__arm__",
            Some("arm"),
        ),
        (
            "powerpc64le-unknown-linux-gnu",
            "__powerpc64__",
            Some("powerpc64"),
        ),
        ("s390x-unknown-linux-gnu", "__s390x__", Some("s390x")),
        ("riscv64gc-unknown-linux-gnu", "__riscv", None),
    ];
    for (triple, macro_name, arch) in cases {
        assert_eq!(triple_arch(triple), arch, "{}", triple);
        let macros = format!("#define {} 1\n#define __cplusplus 201703L\n", macro_name);
        assert_eq!(read_probe(&macros).arch, arch, "{}", macro_name);
    }
    // A 64-bit compiler also defines its 32-bit family's macro on some targets.
    let both = "#define __powerpc__ 1\n#define __powerpc64__ 1\n";
    assert_eq!(read_probe(both).arch, Some("powerpc64"));
}

#[test]
fn sources_split_into_runs_of_about_equal_size() {
    let cases: [(&[u64], usize, &[usize]); 7] = [
        (&[5, 9, 4, 3], 2, &[0, 0, 1, 1]),
        (&[1, 1, 1, 1], 2, &[0, 0, 1, 1]),
        (&[3, 3, 3, 3, 3, 3], 3, &[0, 0, 1, 1, 2, 2]),
        (&[7, 1, 1], 1, &[0, 0, 0]),
        // Fewer sources than units, and a source larger than its share: no unit is empty.
        (&[2, 3], 4, &[0, 1]),
        (&[100, 1, 1], 3, &[0, 1, 2]),
        (&[0, 0, 0, 0], 2, &[0, 0, 1, 1]),
    ];
    for (sizes, count, expected) in cases {
        assert_eq!(units(sizes, count), expected, "{:?} into {}", sizes, count);
    }
}

#[test]
fn host_variables_are_looked_up_most_specific_first() {
    let names = decide::host_var_names("CXX", "x86_64-unknown-linux-gnu");
    let expected = [
        "CXX_x86_64-unknown-linux-gnu",
        "CXX_x86_64_unknown_linux_gnu",
        "HOST_CXX",
        "CXX",
    ];
    assert_eq!(names, expected);
}
