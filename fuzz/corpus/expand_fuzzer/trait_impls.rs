#[unsafe_target_feature("avx2")]
impl<'a, T: Clone + 'a> ::core::iter::Iterator for Wrapper<'a, T> where T: Copy + Send {
    type Item = &'a T;
    const N: usize = 3;
    fn next(&mut self) -> Option<Self::Item> { None }
    fn nth(&mut self, n: usize) -> Option<<Self as Iterator>::Item> { None }
    fn by_ref(&mut self) -> &mut Self where Self: Sized { self }
    fn boxed(self: Box<Self>) -> Box<dyn Fn(Self::Item) -> Self::Item + 'a> { todo!() }
    fn pick<'b>(&'b self, f: impl for<'c> Fn(&'c Item) -> &'b Item) -> [Item; 2] { todo!() }
}
#[unsafe_target_feature("avx2")]
impl std::ops::Add<Rhs> for V {
    type Output = V;
    fn add(self, rhs: Rhs) -> Self::Output { self }
}
#[unsafe_target_feature("avx2")]
impl ops::Index<usize> for V {
    type Output = Elem;
    fn index(&self, i: usize) -> &Output { &self.0[i] }
}
#[unsafe_target_feature("avx2")]
impl<I: Iterator> Tr<I::Item> for Adapter<I> {
    type Out = I::Item;
    type Pair<X> = (X, Out);
    fn get(&self, x: I::Item, y: Self::Out, z: Out, w: Pair<u8>) -> Vec<Self::Out> { todo!() }
    fn sum(a: impl Iterator<Item = Out> + Clone, b: &(dyn Tr + Send)) -> Out { Out::new() }
}
#[unsafe_target_feature("avx2")]
impl<'a> Tr for S<'a> {
    type Item = (&'a u8, Box<dyn Send + 'a>);
    type Plain = u8;
    fn f(&self, x: (Self::Item, [Self::Plain; 2]), y: Self::Missing) -> Vec<(Self::Missing, Item)> { todo!() }
    fn g(&self) -> <Self as Tr>::Plain { 0 }
}
