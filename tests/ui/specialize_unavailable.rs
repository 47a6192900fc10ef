// The interim `unsafe_target_feature_specialize` refuses every use, at the attribute.
use morvith_derive::unsafe_target_feature_specialize;

#[unsafe_target_feature_specialize("sse2")]
mod simd {
    pub fn f() {}
}

  #[unsafe_target_feature_specialize]
pub mod other {}
