// The attribute's argument: exactly one string literal. Each use reports one error and the item
// is not emitted.
use morvith_derive::unsafe_target_feature;

#[unsafe_target_feature]
fn bare() {}

#[unsafe_target_feature()]
fn empty() {}

#[unsafe_target_feature(avx2)]
fn identifier() {}

#[unsafe_target_feature(b"avx2")]
fn byte_string() {}

#[unsafe_target_feature(1)]
fn number() {}

#[unsafe_target_feature(-1)]
fn negative() {}

#[unsafe_target_feature(("avx2"))]
fn group() {}

#[unsafe_target_feature("avx2", "fma")]
fn two() {}

#[unsafe_target_feature("avx2",)]
fn trailing_comma() {}
