#[unsafe_target_feature_specialize("sse2", "avx2,fma")]
mod k { pub fn dot(a: &[f32]) -> f32 { 0.0 } }
dispatch! {
    /// Docs.
    pub fn dot<'a, T>(a: &'a [f32], mut b: T, _: u8) -> f32 where T: Copy {
        "avx2, fma" => k_avx2_fma::dot,
        #[cfg(unix)]
        "sse4.1" => <Self as Tr>::dot::<T>,
        "neon" => k_neon::dot,
        _ => k_sse2::dot,
    }
}
impl S { morvith_derive::dispatch! { fn m(&mut self) { "aes" => Self::a, _ => Self::b } } }
