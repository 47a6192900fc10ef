#[unsafe_target_feature_specialize("sse2", "avx2,fma", conditional("avx512f", target_arch = "x86_64"))]
pub mod kernels {
    use super::*;
    #[inline]
    pub fn run(a: &mut [f32]) { for x in a { *x *= 2.0; } }
    #[cfg(test)]
    mod tests { #[test] fn t() {} }
    struct S<T>(T);
    enum E { A = 1, B(u8), C { x: u8 } }
}
