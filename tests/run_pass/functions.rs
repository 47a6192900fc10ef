//! Free functions under `#[unsafe_target_feature]`: the wrappers compile, forward every argument
//! and return what the inner function computes. `sse2` is always enabled on x86_64; on 32-bit x86
//! the tests ask the CPU first.
#![cfg(any(target_arch = "x86", target_arch = "x86_64"))]

use morvith_derive::unsafe_target_feature;

#[unsafe_target_feature("sse2")]
#[allow(clippy::toplevel_ref_arg)]
fn add(mut x: u32, ref y: u32) -> u32 {
    x += *y;
    x
}

// A lifetime parameter with a late-bound use: the call must not name it.
#[unsafe_target_feature("sse2")]
#[allow(clippy::needless_lifetimes)]
fn first<'a, T>(values: &'a [T]) -> &'a T {
    &values[0]
}

#[unsafe_target_feature("sse2")]
fn largest<T: Copy + PartialOrd, U, const N: usize>(values: [T; N], floor: T, _tag: U) -> T
where
    U: Default,
{
    values
        .iter()
        .copied()
        .fold(floor, |a, b| if b > a { b } else { a })
}

#[unsafe_target_feature("sse2")]
fn ignores(_: u32, keep: u8, _: &str) -> u8 {
    keep
}

/// Doc comments, `cfg`, `allow` and `deny` stay on the outer function.
#[unsafe_target_feature("sse2")]
#[inline]
#[cfg(any(target_arch = "x86", target_arch = "x86_64"))]
#[allow(clippy::needless_return)]
#[deny(unused_must_use)]
#[rustfmt::skip]
pub fn documented() -> u8 { return 1; }

#[unsafe_target_feature("sse2")]
fn with_inner_attributes() -> u32 {
    #![allow(unused_variables)]
    let unused = 1;
    2
}

#[unsafe_target_feature("sse2")]
pub fn r#match(r#in: u8) -> u8 {
    r#in + 1
}

#[unsafe_target_feature("sse2")]
unsafe fn already_unsafe(x: *const u8) -> u8 {
    *x
}

#[unsafe_target_feature(r"sse2")]
fn raw_feature_literal() -> bool {
    true
}

#[test]
fn wrappers_forward_their_arguments() {
    if !crate::has_sse2() {
        return;
    }
    assert_eq!(add(2, 3), 5);
    assert_eq!(*first(&["a", "b"]), "a");
    assert_eq!(largest([3, 9, 4], 0, ()), 9);
    assert_eq!(ignores(7, 8, "x"), 8);
    assert_eq!(documented(), 1);
    assert_eq!(with_inner_attributes(), 2);
    assert_eq!(r#match(1), 2);
    assert_eq!(unsafe { already_unsafe(&5) }, 5);
    assert!(raw_feature_literal());
}

// The gate keeps this test only where sse2 is enabled at compile time, as on every x86_64 target.
#[unsafe_target_feature("sse2")]
#[test]
fn gated_test_runs_where_the_feature_is_enabled() {
    assert_eq!(add(1, 1), 2);
}

// Gated on both features, which every x86_64 target enables.
#[unsafe_target_feature("sse,sse2")]
#[test]
fn gated_test_on_two_features() {
    assert_eq!(add(2, 2), 4);
}

#[test]
#[cfg(all(target_feature = "sse", target_feature = "sse2"))]
fn a_gate_on_enabled_features_keeps_the_test() {
    // A gate that no target satisfies would leave this name undefined; under the same
    // condition as the gate, the name must be there.
    let _kept: fn() = gated_test_on_two_features;
}

// A wider feature: call the safe wrapper only after detecting it.
#[unsafe_target_feature("avx2")]
fn sum_avx2(values: &[u32]) -> u32 {
    values.iter().sum()
}

#[test]
fn wider_feature_after_detection() {
    if is_x86_feature_detected!("avx2") {
        assert_eq!(sum_avx2(&[1, 2, 3]), 6);
    }
}

// Items in a body take the attribute too: rustc expands them in place.
#[test]
fn uses_inside_a_body_expand() {
    struct Local(u32);
    #[unsafe_target_feature("sse2")]
    impl Local {
        fn get(&self) -> u32 {
            self.0
        }
    }
    #[unsafe_target_feature("sse2")]
    fn local(x: u32) -> u32 {
        x + 1
    }
    assert_eq!(Local(local(1)).get(), 2);
}
