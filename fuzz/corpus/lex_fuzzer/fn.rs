#[unsafe_target_feature("avx2")]
pub(crate) unsafe fn add<'a, T: Copy + 'a, const N: usize>(x: &'a [T; N], (a, b): (u8, u8), _: i32) -> T
where
    T: Default,
{
    #![allow(unused)]
    x[0]
}
