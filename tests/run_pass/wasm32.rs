//! The attributes with wasm32's `simd128`. WebAssembly has no run-time detection: an engine
//! without SIMD refuses the whole module when loading it, so once the program runs, its `simd128`
//! wrappers may be called. The bodies use SIMD intrinsics, which proves they build; that the
//! feature is enabled per function cannot be observed here (no `asm!` on wasm32 in Rust 1.63).
#![cfg(target_arch = "wasm32")]
// Wrapped bodies are bodies of `unsafe fn`s: with the lint denied, their `unsafe` blocks count as
// needed on every Rust the crate supports (before 1.65, rustc calls them unnecessary otherwise).
#![deny(unsafe_op_in_unsafe_fn)]

use morvith_derive::{unsafe_target_feature, unsafe_target_feature_specialize};
use std::arch::wasm32::*;

/// Sums four lanes at a time.
#[unsafe_target_feature("simd128")]
fn lane_sum<const N: usize>(values: &[u32; N], mut start: u32, _: u8) -> u32 {
    let mut acc = u32x4_splat(0);
    for chunk in values.chunks_exact(4) {
        // SAFETY: the load reads one whole chunk of four.
        acc = u32x4_add(acc, unsafe { v128_load(chunk.as_ptr() as *const v128) });
    }
    start += u32x4_extract_lane::<0>(acc) + u32x4_extract_lane::<1>(acc);
    start + u32x4_extract_lane::<2>(acc) + u32x4_extract_lane::<3>(acc)
}

pub struct Lanes(pub v128);

#[unsafe_target_feature("simd128")]
impl Lanes {
    pub fn splat(x: i32) -> Self {
        Lanes(i32x4_splat(x))
    }

    pub fn shifted(&self, by: u32) -> [i32; 4] {
        let v = i32x4_shl(self.0, by);
        [
            i32x4_extract_lane::<0>(v),
            i32x4_extract_lane::<1>(v),
            i32x4_extract_lane::<2>(v),
            i32x4_extract_lane::<3>(v),
        ]
    }
}

#[unsafe_target_feature("simd128")]
impl PartialEq for Lanes {
    fn eq(&self, other: &Self) -> bool {
        u32x4_all_true(i32x4_eq(self.0, other.0))
    }
}

#[unsafe_target_feature("simd128")]
mod fast {
    pub fn twice(x: u64) -> u64 {
        x * 2
    }

    pub mod nested {
        pub fn three() -> u8 {
            3
        }
    }
}

#[unsafe_target_feature_specialize("simd128")]
mod kernel {
    #[for_target_feature("simd128")]
    pub fn sum(values: &[u32; 8]) -> u32 {
        super::lane_sum(values, 0, 0)
    }

    pub fn name() -> &'static str {
        module_path!()
    }
}

const BEFORE_LOCATION: u32 = line!();
#[unsafe_target_feature("simd128")]
fn location() -> (u32, u32) {
    (line!(), column!())
}

// Kept only in a build that enables simd128 for the whole program.
#[unsafe_target_feature("simd128")]
#[test]
fn gated_test_runs_where_the_feature_is_enabled() {
    assert_eq!(lane_sum(&[2; 4], 0, 0), 8);
}

#[test]
fn every_item_kind_runs_with_simd128() {
    assert_eq!(lane_sum(&[1, 2, 3, 4, 5, 6, 7, 8], 4, 0), 40);
    assert_eq!(Lanes::splat(3).shifted(2), [12; 4]);
    assert!(Lanes::splat(1) == Lanes::splat(1));
    assert!(Lanes::splat(1) != Lanes::splat(2));
    assert_eq!(fast::twice(4) + u64::from(fast::nested::three()), 11);
    assert_eq!(kernel_simd128::sum(&[1; 8]), 8);
    assert!(kernel_simd128::name().ends_with("kernel_simd128"));
    assert_eq!(location(), (BEFORE_LOCATION + 3, 15));
}
