#[unsafe_target_feature_specialize("sse2", "avx2", conditional("avx512f", unix))]
pub(crate) mod simd {
    #![allow(dead_code)]
    #[for_target_feature("avx2")]
    pub fn only_avx2() -> u8 { 2 }
    #[for_target_feature("sse2")]
    #[for_target_feature("avx512f")]
    pub fn sse2_or_avx512() -> u8 { 1 }
    #[for_target_feature(avx2)]
    fn not_a_literal() {}
    pub fn every() {}
    mod nested { pub fn deep() {} }
    mod elsewhere;
    impl super::S { pub fn m(&self) {} }
}
#[unsafe_target_feature_specialize("sse2")]
mod with_raw { m!(); union U { a: u8 } default fn d() {} }
#[unsafe_target_feature("avx2")]
mod bodiless;
#[unsafe_target_feature_specialize("sse2")]
pub unsafe mod raw_items { auto trait A {} macro m() {} #[inline] #[for_target_feature("sse2")] fn f() {} }
