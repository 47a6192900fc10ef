//! A file whose uses of the attributes all expand.
use morvith_derive::unsafe_target_feature;

#[morvith_derive::unsafe_target_feature("avx2")]
pub fn add(x: u32, y: u32) -> u32 {
    x + y
}

/// Sums the lanes.
#[unsafe_target_feature("avx2")]
pub fn sum<'a>(x: &'a [f32]) -> f32 {
    x.iter().sum::<f32>()
}

mod outer {
    #[unsafe_target_feature_specialize("sse2")]
    mod k {}
}

pub struct S;

impl S {
    #[unsafe_target_feature("avx2")]
    unsafe fn raw(&self) {}
}
