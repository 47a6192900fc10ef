//! `dispatch!` arms that call `unsafe fn`s, and the x86-64 levels wherever a feature text is read:
//! each choice checked against what the CPU reports.
#![cfg(target_arch = "x86_64")]

use morvith_derive::{dispatch, unsafe_target_feature, unsafe_target_feature_specialize};

#[derive(Debug, PartialEq, Eq, Clone, Copy)]
pub enum Chosen {
    Avx2,
    V3,
    V2,
    Scalar,
}

#[target_feature(enable = "avx2")]
unsafe fn raw_avx2(x: u32) -> (u32, Chosen) {
    (x + 1, Chosen::Avx2)
}

/// Needs no feature: an `unsafe fn` only by its signature.
unsafe fn raw_scalar(x: u32) -> (u32, Chosen) {
    (x + 1, Chosen::Scalar)
}

dispatch! {
    fn unsafe_arms(x: u32) -> (u32, Chosen) {
        "avx2" => unsafe raw_avx2,
        _ => unsafe raw_scalar,
    }
}

#[test]
fn unsafe_arms_are_called_after_their_check() {
    let want = if is_x86_feature_detected!("avx2") {
        Chosen::Avx2
    } else {
        Chosen::Scalar
    };
    assert_eq!(unsafe_arms(1), (2, want));
}

/// Copy `popcount_x86_64_v3`, made for the features of x86-64-v3.
#[unsafe_target_feature_specialize("x86-64-v3")]
mod popcount {
    use super::Chosen;

    pub fn count(x: u64) -> (u32, Chosen) {
        (x.count_ones(), Chosen::V3)
    }

    /// Kept: `avx2` is one of the level's features.
    #[for_target_feature("avx2")]
    pub fn has_avx2() -> bool {
        true
    }
}

/// Copy `popcount2_x86_64_v2`.
#[unsafe_target_feature_specialize("x86-64-v2")]
mod popcount2 {
    use super::Chosen;

    pub fn count(x: u64) -> (u32, Chosen) {
        (x.count_ones(), Chosen::V2)
    }
}

fn scalar_count(x: u64) -> (u32, Chosen) {
    (x.count_ones(), Chosen::Scalar)
}

dispatch! {
    fn count(x: u64) -> (u32, Chosen) {
        "x86-64-v3" => popcount_x86_64_v3::count,
        "x86-64-v2" => popcount2_x86_64_v2::count,
        _ => scalar_count,
    }
}

/// The level's features, as x86-64-v2 and x86-64-v3 define them (a rustc that cannot enable some
/// checks fewer; every CPU of the level has them all).
fn has_v2() -> bool {
    is_x86_feature_detected!("popcnt")
        && is_x86_feature_detected!("sse3")
        && is_x86_feature_detected!("ssse3")
        && is_x86_feature_detected!("sse4.1")
        && is_x86_feature_detected!("sse4.2")
}

fn has_v3() -> bool {
    has_v2()
        && is_x86_feature_detected!("avx")
        && is_x86_feature_detected!("avx2")
        && is_x86_feature_detected!("bmi1")
        && is_x86_feature_detected!("bmi2")
        && is_x86_feature_detected!("fma")
        && is_x86_feature_detected!("lzcnt")
        && is_x86_feature_detected!("xsave")
}

#[test]
fn levels_choose_as_detection_does() {
    let want = if has_v3() {
        Chosen::V3
    } else if has_v2() {
        Chosen::V2
    } else {
        Chosen::Scalar
    };
    assert_eq!(count(0b1011), (3, want));
    assert!(popcount_x86_64_v3::has_avx2());
}

/// rustc knows no level: the attribute gets the level's features.
#[unsafe_target_feature("x86-64-v2")]
unsafe fn count_v2(x: u64) -> u32 {
    x.count_ones()
}

#[test]
fn the_attribute_enables_a_levels_features() {
    if has_v2() {
        assert_eq!(unsafe { count_v2(0b111) }, 3);
    }
}
