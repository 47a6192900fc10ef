#[unsafe_target_feature("avx2,fma")]
impl<T> Trait<T> for Wrapper<T> where T: Clone {
    const C: u8 = 1;
    type Out = Vec<T>;
    /// Doc comment.
    fn method(&self, mut other: Self) -> Self { other }
    pub fn assoc(v: impl Fn(u8) -> u8) {}
    fn bodiless();
}
