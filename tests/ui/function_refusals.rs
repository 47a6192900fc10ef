// What the function transformation refuses, each at its anchor, one error per function.
use morvith_derive::unsafe_target_feature;

#[unsafe_target_feature("avx2")]
pub const fn constant() {}

#[unsafe_target_feature("avx2")]
async fn asynchronous() {}

#[unsafe_target_feature("avx2")]
extern "C" fn with_abi() {}

#[unsafe_target_feature("avx2")]
extern fn with_bare_extern() {}

#[unsafe_target_feature("avx2")]
fn variadic(x: u8, rest: ...) {}

#[unsafe_target_feature("avx2")]
fn receiver_without_impl(&self) {}

#[unsafe_target_feature("avx2")]
fn boxed(self: Box<Self>) {}

#[unsafe_target_feature("avx2")]
fn argument_attribute(#[allow(unused)] x: u8) {}

#[unsafe_target_feature("avx2")]
fn tuple_pattern(x: u8, (a, b): (u8, u8)) {}

#[unsafe_target_feature("avx2")]
fn reference_pattern(&x: &u8) {}

#[unsafe_target_feature("avx2")]
#[inline(never)]
fn never_inline() {}

#[unsafe_target_feature("avx2")]
/// Documented.
#[must_use]
fn must_use() -> u8 {
    0
}

#[unsafe_target_feature("avx2")]
#[doc(hidden)]
fn doc_hidden() {}

#[unsafe_target_feature("avx2")]
fn inner_attribute() {
    #![warn(unused)]
}

// Several faults: only the first in the fixed order.
#[unsafe_target_feature("avx2")]
#[must_use]
const fn first_of_many((a, b): (u8, u8)) -> u8 {
    a + b
}

#[unsafe_target_feature("avx2")]
#[must_use]
fn argument_before_attribute(&a: &u8) -> u8 {
    a
}
