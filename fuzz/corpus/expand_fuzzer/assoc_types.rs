pub trait Tr { type A; type B; const N: usize; fn get(self) -> Self::A; }
#[unsafe_target_feature("sse2")]
impl Tr for S {
    #[cfg(not(target_arch = "x86_64"))] type A = u8;
    #[cfg(target_arch = "x86_64")] type A = u16;
    #[cfg_attr(unix, allow(unused))] type B = Vec<Self::A>;
    #[cfg(all())] const N: usize = 4;
    #[cfg(any())] const N: usize = 5;
    fn get(self) -> Self::A { 300 }
    fn both(self, b: Self::B) -> [u8; Self::N] where Self::B: Clone { [0; Self::N] }
    fn body(&self) -> u8 { let x: Self::B = Self::B::new(); Self::helper::<u32>(x); m!(Self::A); 0 }
    fn nested(&self) { impl Iterator for L { type Item = u8; fn next(&mut self) -> Option<u8> { Self::Item::default() } } }
    fn bounds<F: FnMut(Self::A) -> Self::B, X: Parse<Self>>(&self, f: F) where X: Into<Self::A> {}
    fn collect<C>(self) -> C where C: FromIterator<Self::Item> { todo!() }
}
#[unsafe_target_feature("sse2")]
impl<'a, K, Q: ?Sized> Tr for KeyOrRef<'a, K, Q> {
    type A = &'a Q;
    type B = <Self as Other>::Out;
    fn into_owned(self) -> K where K: From<&'a Q> { todo!() }
    fn arr(&self) -> Arr<{ Self::N }> { todo!() }
}
#[unsafe_target_feature("sse2")]
impl Add<&V> for V {
    type Output = V;
    fn add(self, o: &V) -> Self::Output { self }
}
#[unsafe_target_feature("sse2")]
impl DoubleEndedIterator for W {
    fn next_back(&mut self) -> Option<Self::Item> { let _: Self::Item::Inner; None }
}
