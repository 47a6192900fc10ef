#[unsafe_target_feature("avx2")]
#[inline(always)]
#[rustfmt::skip]
#[cfg(unix)]
#[allow(unused)]
#[deny(warnings)]
#[test]
fn judged() {}
#[unsafe_target_feature("avx2")]
#[cold]
fn refused() {}
#[unsafe_target_feature("avx2")]
#[must_use = "x"]
fn refused_value() -> u8 { 0 }
#[unsafe_target_feature("avx2")]
#[inline(never)]
fn refused_list() {}
#[unsafe_target_feature("avx2")]
default impl<T> Tr for T {}
#[unsafe_target_feature("avx2")]
unsafe impl Send for S {}
#[unsafe_target_feature("avx2")]
impl Tr for S { default fn f(&self) {} }
#[unsafe_target_feature_specialize("sse2", "avx2")]
mod sorted { #[inline] #[for_target_feature("avx2")] #[cold] pub fn f() {} }
dispatch! { fn e1() { "" => a::f, _ => b::f } }
dispatch! { fn e2() { "avx2," => a::f, _ => b::f } }
dispatch! { fn e3() { "no-such-feature" => a::f, _ => b::f } }
dispatch! { fn e4() { "avx2" => a::f, #[cfg(unix)] _ => b::f } }
dispatch! { fn e5() { #[inline] "avx2" => a::f, _ => b::f } }
