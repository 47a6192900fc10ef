//! Forms met in real crates: `Self` and `Self::Name` in a method's bounds and where clause,
//! associated items under `#[cfg]`, `cfg_attr(.., inline(always))` on an `unsafe fn`, names
//! that start with `_` under `deny(warnings)`, turbofish calls on `Self` and nested items in
//! trait-impl bodies, `Self::N` in array lengths and const arguments.
#![cfg(target_arch = "x86_64")]
#![deny(warnings)]

use morvith_derive::{unsafe_target_feature, unsafe_target_feature_specialize};

pub struct W(std::vec::IntoIter<u8>);

#[unsafe_target_feature("sse2")]
impl Iterator for W {
    type Item = u8;
    fn next(&mut self) -> Option<Self::Item> {
        self.0.next()
    }
    fn fold<A, G>(self, init: A, f: G) -> A
    where
        G: FnMut(A, Self::Item) -> A,
    {
        self.0.fold(init, f)
    }
    fn collect<B>(self) -> B
    where
        B: FromIterator<Self::Item>,
    {
        self.0.collect()
    }
    fn all<F: FnMut(Self::Item) -> bool>(&mut self, f: F) -> bool {
        self.0.all(f)
    }
}

/// A self type whose well-formedness needs `E: 'a`, which only the block implies (itertools'
/// `ProcessResults`): `Self` and `&Self` in bounds keep their form.
pub struct Results<'a, E: 'a> {
    error: &'a mut Option<E>,
    items: Vec<u8>,
}

#[unsafe_target_feature("sse2")]
impl<'a, E> Iterator for Results<'a, E> {
    type Item = u8;
    fn next(&mut self) -> Option<Self::Item> {
        self.items.pop()
    }
    fn fold<B, F>(self, init: B, f: F) -> B
    where
        Self: Sized,
        F: FnMut(B, Self::Item) -> B,
    {
        self.items.into_iter().fold(init, f)
    }
}

#[unsafe_target_feature("sse2")]
impl<'a, E> Results<'a, E> {
    pub fn measure<F: Fn(&Self) -> usize>(&self, f: F) -> usize {
        f(self) + usize::from(self.error.is_some())
    }
}

pub trait Parse<I>: Sized {
    fn make(i: I) -> Self;
}

#[derive(Clone, Copy, Debug, PartialEq)]
pub struct S(u8);

#[derive(Debug, PartialEq)]
pub struct Wrap(S);

impl Parse<S> for Wrap {
    fn make(i: S) -> Self {
        Wrap(i)
    }
}

#[unsafe_target_feature("sse2")]
impl S {
    pub const N: usize = 3;

    pub fn err_a<X: Parse<Self>>(&self) -> Result<Self, X> {
        Err(X::make(*self))
    }
    pub fn err_b<X>(&self) -> Result<Self, X>
    where
        X: Parse<Self>,
    {
        Err(X::make(*self))
    }
    pub fn make(&self) -> [u8; Self::N] {
        [self.0; Self::N]
    }
    pub fn take(&self, a: [u8; Self::N]) -> usize {
        a.len()
    }
    pub fn arr(&self) -> Arr<{ Self::N }> {
        Arr([self.0; Self::N])
    }
    pub fn _set1(&self) -> u8 {
        self.0
    }
    #[cfg_attr(target_arch = "x86_64", inline(always))]
    pub unsafe fn raw(&self) -> u8 {
        self.0 + 1
    }
}

pub struct Arr<const N: usize>([u8; N]);

pub trait Lanes {
    const LANES: usize;
    fn splat(&self) -> [u8; 4];
    fn sum(&self, a: [u8; 4]) -> u32;
    fn wide(&self) -> Arr<4>;
}

#[unsafe_target_feature("sse2")]
impl Lanes for S {
    const LANES: usize = 4;
    fn splat(&self) -> [u8; Self::LANES] {
        [self.0; Self::LANES]
    }
    fn sum(&self, a: [u8; Self::LANES]) -> u32 {
        a.iter().map(|&x| u32::from(x)).sum()
    }
    fn wide(&self) -> Arr<{ Self::LANES }> {
        Arr(self.splat())
    }
}

pub trait Tr {
    type A;
    fn get(self) -> Self::A;
}

pub struct First;
pub struct Second;

// The live definition written first in one block and second in the other.
#[unsafe_target_feature("sse2")]
impl Tr for First {
    #[cfg(target_arch = "x86_64")]
    type A = u16;
    #[cfg(not(target_arch = "x86_64"))]
    type A = u8;
    fn get(self) -> Self::A {
        300
    }
}

#[unsafe_target_feature("sse2")]
impl First {
    #[cfg(target_arch = "x86_64")]
    const K: usize = 2;
    #[cfg(not(target_arch = "x86_64"))]
    const K: usize = 1;
    fn keys(&self) -> [u8; Self::K] {
        [7; Self::K]
    }
}

#[unsafe_target_feature("sse2")]
impl Tr for Second {
    #[cfg(not(target_arch = "x86_64"))]
    type A = u8;
    #[cfg(target_arch = "x86_64")]
    type A = u32;
    fn get(self) -> Self::A {
        70_000
    }
}

#[unsafe_target_feature("sse2")]
impl Second {
    #[cfg(not(target_arch = "x86_64"))]
    const K: usize = 1;
    #[cfg(target_arch = "x86_64")]
    const K: usize = 3;
    fn keys(&self) -> [u8; Self::K] {
        [8; Self::K]
    }
}

pub trait Conv {
    fn conv(&self, x: u32) -> u64;
}

pub struct C;

impl C {
    fn helper<T: Into<u64>>(x: T) -> u64 {
        x.into() * 2
    }
}

#[unsafe_target_feature("sse2")]
impl Conv for C {
    fn conv(&self, x: u32) -> u64 {
        struct L(u8);
        impl Iterator for L {
            type Item = u8;
            fn next(&mut self) -> Option<u8> {
                Some(self.0 + Self::Item::default())
            }
        }
        Self::helper::<u32>(x) + u64::from(L(1).next().unwrap())
    }
}

#[unsafe_target_feature("sse2")]
pub fn _free_set1(x: u8) -> u8 {
    x + 1
}

// The same forms inside an annotated module and a specialized copy.
#[unsafe_target_feature("sse2")]
pub mod inner {
    pub struct V(pub Vec<u8>);

    impl V {
        pub fn _first(&self) -> Option<u8> {
            self.0.first().copied()
        }
        pub fn pick<X: From<Self>>(self) -> X {
            X::from(self)
        }
        #[cfg_attr(target_arch = "x86_64", inline(always))]
        pub unsafe fn len(&self) -> usize {
            self.0.len()
        }
    }

    pub struct Count(pub u8);

    impl From<V> for Count {
        fn from(v: V) -> Self {
            Count(v.0.len() as u8)
        }
    }

    pub fn _twice(x: u8) -> u8 {
        x * 2
    }
}

#[unsafe_target_feature_specialize("sse2")]
pub mod copies {
    pub struct It(pub std::vec::IntoIter<u8>);

    impl Iterator for It {
        type Item = u8;
        fn next(&mut self) -> Option<Self::Item> {
            self.0.next()
        }
        fn fold<A, G>(self, init: A, f: G) -> A
        where
            G: FnMut(A, Self::Item) -> A,
        {
            self.0.fold(init, f)
        }
    }
}

#[test]
fn bounds_and_where_clauses_name_the_blocks_types() {
    assert_eq!(
        W(vec![1, 2, 3].into_iter()).fold(0u32, |a, x| a * 10 + u32::from(x)),
        123
    );
    assert_eq!(W(vec![4, 5].into_iter()).collect::<Vec<u8>>(), vec![4, 5]);
    assert!(W(vec![2, 4].into_iter()).all(|x| x % 2 == 0));
    assert_eq!(S(9).err_a::<Wrap>(), Err(Wrap(S(9))));
    assert_eq!(S(8).err_b::<Wrap>(), Err(Wrap(S(8))));
    let v = inner::V(vec![1, 2]);
    assert_eq!(v.pick::<inner::Count>().0, 2);
    let mut error = None::<String>;
    let results = Results {
        error: &mut error,
        items: vec![1, 2],
    };
    assert_eq!(results.measure(|r| r.items.len()), 2);
    assert_eq!(results.fold(0u8, |a, x| a * 10 + x), 12);
    let sum = copies_sse2::It(vec![1, 2].into_iter()).fold(0u8, |a, x| a * 10 + x);
    assert_eq!(sum, 12);
}

#[test]
fn cfg_gated_items_resolve_to_the_live_definition() {
    assert_eq!(First.get(), 300u16);
    assert_eq!(Second.get(), 70_000u32);
    assert_eq!(First.keys(), [7; 2]);
    assert_eq!(Second.keys(), [8; 3]);
}

#[test]
fn const_expressions_name_the_self_type() {
    assert_eq!(S(5).make(), [5, 5, 5]);
    assert_eq!(S(5).take([0; 3]), 3);
    assert_eq!(S(6).arr().0, [6; 3]);
    assert_eq!(S(2).splat(), [2; 4]);
    assert_eq!(S(0).sum([1, 2, 3, 4]), 10);
    assert_eq!(S(1).wide().0, [1; 4]);
}

#[test]
fn turbofish_calls_and_nested_items_in_bodies() {
    assert_eq!(C.conv(20), 41);
}

#[test]
fn underscore_names_and_inline_always_under_cfg_attr() {
    assert_eq!(S(3)._set1(), 3);
    assert_eq!(_free_set1(3), 4);
    assert_eq!(inner::_twice(4), 8);
    assert_eq!(inner::V(vec![7])._first(), Some(7));
    unsafe {
        assert_eq!(S(3).raw(), 4);
        assert_eq!(inner::V(vec![1, 2, 3]).len(), 3);
    }
}
