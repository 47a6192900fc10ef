dispatch! { pub(crate) fn f(x: u32) -> u32 { "popcnt" => k_popcnt::f, "bmi1, bmi2" => k_bmi::f, _ => k_sse2::f } }
morvith_derive::dispatch!(fn g() { "avx" => a::g, "lzcnt" => b::g });
impl S {
    dispatch! { pub fn h(&self, n: usize) -> usize { "avx2" => Self::h_avx2, _ => Self::h_plain } }
}
