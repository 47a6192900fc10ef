//! What `dispatch!` picks, on every target: each function takes the first arm whose features the
//! standard library's own detection reports (or, where there is none, that the build enables),
//! and the `_` arm where no other fits. Run under emulated CPU models, the test prints one
//! `choices:` line per run: the features detected and the arm each function took.
//!
//! One `dispatch!` serves every architecture: arms of the others are compiled out, paths and all,
//! so each arm names a function of its own architecture's module.
#![deny(unsafe_op_in_unsafe_fn)]

use morvith_derive::dispatch;

/// Arms from the widest feature sets the emulated models differ in, down to each architecture's
/// baseline (no model qemu emulates has `sha`: that arm is always passed over). The lists repeat
/// the arms of this architecture by hand, so the choice is compared with the standard library's
/// detection, never with the macro's own feature tables.
#[cfg(any(target_arch = "x86", target_arch = "x86_64"))]
const WIDEST: &[&str] = &[
    "sha,avx2",
    "avx2,fma,bmi2",
    "avx",
    "sse4.2,popcnt",
    "sse4.1",
    "ssse3",
    "sse3",
    "sse2",
];
#[cfg(target_arch = "aarch64")]
const WIDEST: &[&str] = &["sve,dotprod", "sve", "dotprod", "aes,sha2,crc", "neon"];
#[cfg(target_arch = "wasm32")]
const WIDEST: &[&str] = &["simd128"];
#[cfg(not(any(
    target_arch = "x86",
    target_arch = "x86_64",
    target_arch = "aarch64",
    target_arch = "wasm32"
)))]
const WIDEST: &[&str] = &[];

dispatch! {
    fn widest() -> &'static str {
        "sha,avx2" => x86::sha_avx2,
        "avx2,fma,bmi2" => x86::avx2_fma_bmi2,
        "avx" => x86::avx,
        "sse4.2,popcnt" => x86::sse4_2_popcnt,
        "sse4.1" => x86::sse4_1,
        "ssse3" => x86::ssse3,
        "sse3" => x86::sse3,
        "sse2" => x86::sse2,
        "sve,dotprod" => arm64::sve_dotprod,
        "sve" => arm64::sve,
        "dotprod" => arm64::dotprod,
        "aes,sha2,crc" => arm64::aes_sha2_crc,
        "neon" => arm64::neon,
        "simd128" => wasm::simd128,
        _ => fallback,
    }
}

/// Arms only for what the oldest models lack, so that those take `_`.
#[cfg(any(target_arch = "x86", target_arch = "x86_64"))]
const BEYOND_BASELINE: &[&str] = &["avx2,fma,bmi2", "sse4.1", "ssse3"];
#[cfg(target_arch = "aarch64")]
const BEYOND_BASELINE: &[&str] = &["sve", "dotprod"];
#[cfg(not(any(target_arch = "x86", target_arch = "x86_64", target_arch = "aarch64")))]
const BEYOND_BASELINE: &[&str] = &[];

dispatch! {
    fn beyond_baseline() -> &'static str {
        "avx2,fma,bmi2" => x86::avx2_fma_bmi2,
        "sse4.1" => x86::sse4_1,
        "ssse3" => x86::ssse3,
        "sve" => arm64::sve,
        "dotprod" => arm64::dotprod,
        _ => fallback,
    }
}

fn fallback() -> &'static str {
    "_"
}

/// Each copy returns its arm's feature text.
#[cfg(any(target_arch = "x86", target_arch = "x86_64"))]
mod x86 {
    use morvith_derive::unsafe_target_feature;

    macro_rules! copies {
        ($($name:ident: $features:literal),*) => {$(
            #[unsafe_target_feature($features)]
            pub fn $name() -> &'static str {
                $features
            }
        )*};
    }
    copies!(sha_avx2: "sha,avx2", avx2_fma_bmi2: "avx2,fma,bmi2", avx: "avx",
        sse4_2_popcnt: "sse4.2,popcnt", sse4_1: "sse4.1", ssse3: "ssse3", sse3: "sse3",
        sse2: "sse2");

    pub fn detected(feature: &str) -> bool {
        match feature {
            "sha" => is_x86_feature_detected!("sha"),
            "avx2" => is_x86_feature_detected!("avx2"),
            "fma" => is_x86_feature_detected!("fma"),
            "bmi2" => is_x86_feature_detected!("bmi2"),
            "avx" => is_x86_feature_detected!("avx"),
            "sse4.2" => is_x86_feature_detected!("sse4.2"),
            "popcnt" => is_x86_feature_detected!("popcnt"),
            "sse4.1" => is_x86_feature_detected!("sse4.1"),
            "ssse3" => is_x86_feature_detected!("ssse3"),
            "sse3" => is_x86_feature_detected!("sse3"),
            "sse2" => is_x86_feature_detected!("sse2"),
            _ => unreachable!("{}", feature),
        }
    }
}

/// Each copy runs an instruction that needs its features, so a copy taken on a CPU without them
/// dies of an illegal instruction, and returns its arm's feature text.
#[cfg(target_arch = "aarch64")]
mod arm64 {
    use morvith_derive::unsafe_target_feature;
    use std::arch::asm;

    // SAFETY (all three): the instructions work in registers only.
    macro_rules! prove {
        (sve) => {
            unsafe { asm!("cntb {b}", b = out(reg) _) }
        };
        (dotprod) => {
            unsafe { asm!("udot v0.4s, v1.16b, v2.16b", out("v0") _, out("v1") _, out("v2") _) }
        };
        (aes_sha2_crc) => {
            unsafe {
                asm!("aese v0.16b, v1.16b", "sha256su0 v0.4s, v1.4s", "crc32w w2, w2, w2",
                    out("v0") _, out("v1") _, out("x2") _)
            }
        };
    }

    #[unsafe_target_feature("sve,dotprod")]
    pub fn sve_dotprod() -> &'static str {
        prove!(sve);
        prove!(dotprod);
        "sve,dotprod"
    }

    #[unsafe_target_feature("sve")]
    pub fn sve() -> &'static str {
        prove!(sve);
        "sve"
    }

    #[unsafe_target_feature("dotprod")]
    pub fn dotprod() -> &'static str {
        prove!(dotprod);
        "dotprod"
    }

    #[unsafe_target_feature("aes,sha2,crc")]
    pub fn aes_sha2_crc() -> &'static str {
        prove!(aes_sha2_crc);
        "aes,sha2,crc"
    }

    // Enabled on every aarch64 target: taken at compile time, so `_` never is.
    #[unsafe_target_feature("neon")]
    pub fn neon() -> &'static str {
        "neon"
    }

    pub fn detected(feature: &str) -> bool {
        match feature {
            "sve" => std::arch::is_aarch64_feature_detected!("sve"),
            "dotprod" => std::arch::is_aarch64_feature_detected!("dotprod"),
            "aes" => std::arch::is_aarch64_feature_detected!("aes"),
            "sha2" => std::arch::is_aarch64_feature_detected!("sha2"),
            "crc" => std::arch::is_aarch64_feature_detected!("crc"),
            "neon" => std::arch::is_aarch64_feature_detected!("neon"),
            _ => unreachable!("{}", feature),
        }
    }
}

/// Without run-time detection, the arm is taken when the build enables the feature
/// (`-C target-feature=+simd128`).
#[cfg(target_arch = "wasm32")]
mod wasm {
    #[morvith_derive::unsafe_target_feature("simd128")]
    #[cfg_attr(not(target_feature = "simd128"), allow(dead_code))]
    pub fn simd128() -> &'static str {
        "simd128"
    }

    pub fn detected(feature: &str) -> bool {
        match feature {
            "simd128" => cfg!(target_feature = "simd128"),
            _ => unreachable!("{}", feature),
        }
    }
}

#[cfg(target_arch = "aarch64")]
use arm64::detected;
#[cfg(target_arch = "wasm32")]
use wasm::detected;
#[cfg(any(target_arch = "x86", target_arch = "x86_64"))]
use x86::detected;
/// No features are asked of the CPU or the build here.
#[cfg(not(any(
    target_arch = "x86",
    target_arch = "x86_64",
    target_arch = "aarch64",
    target_arch = "wasm32"
)))]
fn detected(_: &str) -> bool {
    false
}

/// The arm `arms` (feature texts, highest first) should take: the first whose every feature is
/// detected, else `_`.
fn expected(arms: &[&'static str]) -> &'static str {
    arms.iter()
        .copied()
        .find(|arm| arm.split(',').all(detected))
        .unwrap_or("_")
}

#[test]
fn every_function_takes_the_arm_detection_predicts() {
    let mut features: Vec<&str> = WIDEST.iter().flat_map(|arm| arm.split(',')).collect();
    features.sort_unstable();
    features.dedup();
    features.retain(|f| detected(f));
    type Dispatched = fn() -> &'static str;
    let cases: [(&str, Dispatched, &[&'static str]); 2] = [
        ("widest", widest, WIDEST),
        ("beyond_baseline", beyond_baseline, BEYOND_BASELINE),
    ];
    let mut taken = Vec::new();
    for (name, function, arms) in cases {
        let arm = function();
        assert_eq!(arm, expected(arms), "{} with {:?} detected", name, features);
        taken.push(format!("{} -> {}", name, arm));
    }
    println!(
        "choices: detected [{}]; {}",
        features.join(" "),
        taken.join("; ")
    );
}
