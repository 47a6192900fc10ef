#[unsafe_target_feature_specialize("avx2,fma", conditional("sse4.1", unix), dispatch(fallback = self::scalar))]
pub mod kernel {
    use super::*;
    #[for_target_feature("fma")]
    pub fn dot<T: Copy>(a: &[T], _: u8) -> T where T: Default { a[0] }
    #[for_target_feature("sse4.1")]
    pub fn dot<T: Copy>(a: &[T], _: u8) -> T { a[0] }
    pub unsafe fn raw() {}
    fn private() {}
}
dispatch! {
    pub fn dot(a: &[f32]) -> f32 {
        #[cfg(unix)] "avx2,fma" => kernel_avx2_fma::dot,
        "neon" => kernel_neon::dot,
        _ => scalar::dot,
    }
}
