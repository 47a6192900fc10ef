/// The input of `dispatch!` as rustc hands it over: a signature and its arms.
#[inline]
pub unsafe fn dot<'a, T: Copy, const N: usize>(a: &'a [f32; N], mut b: T, (x, y): (u8, u8), _: u8) -> f32
where
    T: Default,
{
    "avx512f" => k_avx512f::dot,
    "avx2, fma" => k_avx2_fma::dot::<T, N>,
    #[cfg(target_os = "linux")]
    "sse4.1" => <Self as Tr>::dot,
    #[cfg(all(unix, not(miri)))]
    "neon" => k_neon::dot,
    "aes,pclmulqdq" => self::k::dot,
    _ => k_sse2::dot,
}
