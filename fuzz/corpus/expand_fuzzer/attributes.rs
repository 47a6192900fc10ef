pub struct S;
#[unsafe_target_feature("sse2")]
impl S {
    #[cfg_attr(feature = "inline-more", inline(always))]
    pub unsafe fn rehash(&self) {}
    #[cfg_attr(all(), cfg_attr(unix, inline(always), allow(unused)), doc = "x")]
    unsafe fn nested(&self) {}
    #[cfg_attr(any(), inline)]
    #[inline(always)]
    pub unsafe fn both(&self) {}
    #[inline]
    #[allow(unused)]
    #[deny(warnings)]
    #[cfg(all())]
    #[rustfmt::skip]
    /// doc
    pub fn kept(&self, x: u8) -> u8 { #![allow(unused)] x }
    #[test]
    fn checked() {}
    #[inline(never)]
    fn refused(&self) {}
    #[must_use]
    fn refused_too(&self) -> u8 { 0 }
}
#[unsafe_target_feature("avx2")]
mod m {
    #[cfg_attr(feature = "x", inline(always))]
    pub unsafe fn f() {}
    #[cfg_attr(feature = "x", inline(always, never))]
    pub unsafe fn g() {}
    #[inline(always)]
    pub fn h() {}
    #[doc(hidden)]
    pub fn i() {}
}
