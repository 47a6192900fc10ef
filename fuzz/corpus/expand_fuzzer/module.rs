#[unsafe_target_feature("sse4.1,popcnt")]
pub mod m {
    #![allow(unused)]
    use core::arch::x86_64::*;
    pub fn f(x: u32) -> u32 { x.count_ones() }
    pub(super) unsafe fn g<T>(t: T) -> T { t }
    impl super::S { pub fn m(&self) {} }
    trait Local { fn t(&self); }
    mod inner { pub fn h() {} }
    #[unsafe_target_feature("avx2")]
    fn already() {}
    const C: u8 = 0;
}
