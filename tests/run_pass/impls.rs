//! Impl blocks under `#[unsafe_target_feature]`: every method goes through a companion trait.
#![cfg(any(target_arch = "x86", target_arch = "x86_64"))]

use morvith_derive::unsafe_target_feature;

pub struct Stack<T>(Vec<T>);

#[unsafe_target_feature("sse2")]
impl<T: Copy + Default> Stack<T>
where
    T: PartialOrd,
{
    const LIMIT: usize = 8;

    pub fn new() -> Self {
        Stack(Vec::new())
    }

    pub fn push(&mut self, x: T) -> bool {
        if self.0.len() == Self::LIMIT {
            return false;
        }
        self.0.push(x);
        true
    }

    pub fn top(&self) -> T {
        self.0.last().copied().unwrap_or_default()
    }

    #[allow(clippy::needless_lifetimes)]
    pub fn get<'a>(&'a self, i: usize) -> Option<&'a T> {
        self.0.get(i)
    }

    pub fn into_inner(self) -> Vec<T> {
        self.0
    }

    pub fn into_len(mut self, _: u8) -> usize {
        self.0.push(T::default());
        self.0.len()
    }

    pub fn max_of<U: Into<T>>(&self, other: U) -> T {
        let other = other.into();
        if other > self.top() {
            other
        } else {
            self.top()
        }
    }
}

pub struct View<'a>(&'a [u8]);

#[unsafe_target_feature("sse2")]
impl<'a> View<'a> {
    pub fn head(&self) -> &'a u8 {
        &self.0[0]
    }

    pub fn rest(&'a self) -> &'a [u8] {
        &self.0[1..]
    }
}

pub trait Measure {
    fn measure(&self) -> usize;
    fn doubled(&self) -> usize {
        self.measure() * 2
    }
}

#[unsafe_target_feature("sse2")]
impl<T> Measure for Stack<T> {
    fn measure(&self) -> usize {
        self.0.len()
    }
}

#[test]
fn methods_of_every_receiver_kind() {
    if !crate::has_sse2() {
        return;
    }
    let mut s = Stack::<u32>::new();
    assert!(s.push(4));
    assert!(s.push(2));
    assert_eq!(s.top(), 2);
    assert_eq!(s.get(0), Some(&4));
    assert_eq!(s.max_of(9u8), 9);
    assert_eq!(s.measure(), 2);
    assert_eq!(s.doubled(), 4);
    let copy = Stack(s.0.clone());
    assert_eq!(copy.into_inner(), vec![4, 2]);
    assert_eq!(s.into_len(0), 3);

    let bytes = [1, 2, 3];
    let v = View(&bytes);
    assert_eq!(*v.head(), 1);
    assert_eq!(v.rest(), &[2, 3]);
}
