//! Methods of impl blocks mean under the attribute what they mean without it: the implemented
//! trait stays in scope in the body, `Self::Name` names the trait's associated types, and `Self`
//! inside another type of a signature stands for the self type.
#![cfg(any(target_arch = "x86", target_arch = "x86_64"))]

use morvith_derive::{unsafe_target_feature, unsafe_target_feature_specialize};
use std::convert::TryFrom;
use std::fmt;
use std::ops::{Add, Mul};

#[derive(Clone, Copy, Debug, PartialEq)]
pub struct V4([f32; 4]);

#[unsafe_target_feature("sse2")]
impl Add for V4 {
    type Output = Self;

    fn add(self, rhs: Self) -> Self::Output {
        let mut out = self.0;
        for (o, r) in out.iter_mut().zip(rhs.0) {
            *o += r;
        }
        V4(out)
    }
}

#[unsafe_target_feature("sse2")]
impl Mul<f32> for V4 {
    type Output = V4;

    fn mul(self, k: f32) -> <Self as Mul<f32>>::Output {
        let out: Self::Output = V4(self.0.map(|x| x * k));
        out
    }
}

/// Counts down from its value.
pub struct Countdown(u32);

#[unsafe_target_feature("sse2")]
impl Iterator for Countdown {
    type Item = u32;

    fn next(&mut self) -> Option<Self::Item> {
        let current: Self::Item = self.0;
        self.0 = current.checked_sub(1)?;
        Some(current)
    }
}

// An associated type of the supertrait, named in the signature.
#[unsafe_target_feature("sse2")]
impl DoubleEndedIterator for Countdown {
    fn next_back(&mut self) -> Option<Self::Item> {
        self.next().map(|x| x + 100)
    }
}

/// The form of sha2's `Self::BlockSize::U64`: a supertrait's associated type in a body, behind a
/// trait whose where clause a bound would have to repeat.
pub trait Sized64 {
    const BITS: u32;
}

pub struct B64;

impl Sized64 for B64 {
    const BITS: u32 = 64;
}

pub trait Blocks {
    type BlockSize: Sized64;
}

pub trait Finish: Blocks
where
    Self::BlockSize: Sized64,
{
    fn bits(&self) -> u32;
}

pub struct Core;

impl Blocks for Core {
    type BlockSize = B64;
}

#[unsafe_target_feature("sse2")]
impl Finish for Core {
    fn bits(&self) -> u32 {
        Self::BlockSize::BITS
    }
}

pub struct Even(u32);

#[unsafe_target_feature("sse2")]
impl TryFrom<u32> for Even {
    type Error = String;

    fn try_from(x: u32) -> Result<Self, Self::Error> {
        if x % 2 == 0 {
            Ok(Even(x))
        } else {
            Err(Self::Error::from("odd"))
        }
    }
}

pub struct Wrapped(u8, f32);

// Only `std::fmt` is imported: `.fmt(f)` needs the implemented trait in scope.
#[unsafe_target_feature("sse2")]
impl fmt::Debug for Wrapped {
    fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
        f.write_str("W(")?;
        self.0.fmt(f)?;
        f.write_str(")")
    }
}

#[unsafe_target_feature("sse2")]
impl fmt::Display for Wrapped {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        self.1.fmt(f)
    }
}

mod shapes {
    pub trait Shape {
        const SIDES: u32;
        fn sides(&self) -> u32;
        fn describe(&self) -> String {
            format!("{} sides", self.sides())
        }
    }

    pub trait Scaled<T> {
        fn scaled(&self, by: T) -> Self;
    }
}

pub struct Square(u32);

// A trait reached by a module path: its provided method and constant through `self.` and
// `Self::`.
#[unsafe_target_feature("sse2")]
impl shapes::Shape for Square {
    const SIDES: u32 = 4;

    fn sides(&self) -> u32 {
        Self::SIDES
    }

    fn describe(&self) -> String {
        format!("square of {}: {}", self.0, Self::SIDES + self.sides() - 4)
    }
}

#[unsafe_target_feature("sse2")]
impl<T> shapes::Scaled<u8> for T
where
    T: Copy + Add<Output = T> + From<u8>,
{
    fn scaled(&self, by: u8) -> Self {
        *self + T::from(by)
    }
}

#[derive(Debug, PartialEq, Clone, Copy)]
pub struct Pair(u16);

#[unsafe_target_feature("sse2")]
impl std::str::FromStr for Pair {
    type Err = String;

    fn from_str(s: &str) -> Result<Self, Self::Err> {
        s.parse()
            .map(Pair)
            .map_err(|e: std::num::ParseIntError| e.to_string())
    }
}

// `Self` inside other types of an inherent signature.
#[unsafe_target_feature("sse2")]
impl Pair {
    pub fn maybe(x: u16) -> Option<Self> {
        if x > 0 {
            Some(Pair(x))
        } else {
            None
        }
    }

    pub fn split(self) -> (Self, Self) {
        (Pair(self.0 / 2), Pair(self.0 - self.0 / 2))
    }

    pub fn twice(self) -> [Self; 2] {
        [self, self]
    }

    pub fn sum(all: &[Self]) -> Result<Self, String> {
        Ok(Pair(all.iter().map(|p| p.0).sum()))
    }
}

/// The form of sha2's `Block<Self>`: a type that needs the self type's own trait.
pub trait BlockSize {
    const SIZE: usize;
}

pub struct Block<T: BlockSize>(Vec<u8>, std::marker::PhantomData<T>);

pub struct Hasher(usize);

impl BlockSize for Hasher {
    const SIZE: usize = 4;
}

#[unsafe_target_feature("sse2")]
impl Hasher {
    pub fn update(&mut self, blocks: &[Block<Self>]) {
        for b in blocks {
            self.0 += b.0.len() * <Self as BlockSize>::SIZE;
        }
    }
}

#[unsafe_target_feature("sse2")]
mod in_module {
    pub struct Cell(pub i32);

    impl Iterator for Cell {
        type Item = i32;

        fn next(&mut self) -> Option<Self::Item> {
            Some(self.0)
        }
    }

    impl Cell {
        pub fn both(self) -> (Self, Option<Self>) {
            (Cell(self.0), Some(Cell(-self.0)))
        }
    }
}

#[unsafe_target_feature_specialize("sse2", "sse4.1", "avx2,sse4.2")]
mod kernel {
    pub struct Acc(pub u64);

    impl std::ops::AddAssign<u64> for Acc {
        fn add_assign(&mut self, x: u64) {
            self.0 += x;
        }
    }

    impl Iterator for Acc {
        type Item = u64;

        fn next(&mut self) -> Option<Self::Item> {
            Some(self.0)
        }
    }

    impl Acc {
        pub fn pair(self) -> Option<(Self, Self)> {
            Some((Acc(self.0), Acc(self.0 + 1)))
        }
    }

    #[for_target_feature("sse4.1")]
    pub fn level() -> &'static str {
        "sse4.1"
    }

    #[for_target_feature("sse4.2")]
    pub fn level() -> &'static str {
        "sse4.2"
    }

    #[for_target_feature("sse2")]
    pub fn level() -> &'static str {
        "sse2"
    }
}

#[test]
fn trait_methods_keep_their_meaning() {
    if !crate::has_sse2() {
        return;
    }
    assert_eq!(V4([1.0; 4]) + V4([2.0; 4]), V4([3.0; 4]));
    assert_eq!(V4([1.0; 4]) * 2.0, V4([2.0; 4]));
    assert_eq!(Countdown(3).collect::<Vec<_>>(), vec![3, 2, 1]);
    assert_eq!(Countdown(3).next_back(), Some(103));
    assert_eq!(Core.bits(), 64);
    assert_eq!("7".parse::<Pair>(), Ok(Pair(7)));
    assert_eq!(Even::try_from(4).map(|e| e.0), Ok(4));
    assert_eq!(Even::try_from(3).err().as_deref(), Some("odd"));
    let w = Wrapped(7, 1.5);
    assert_eq!(format!("{:?} {}", w, w), "W(7) 1.5");
    use shapes::{Scaled, Shape};
    assert_eq!(Square(2).describe(), "square of 2: 4");
    assert_eq!(5u32.scaled(3), 8);
}

#[test]
fn self_inside_other_types() {
    if !crate::has_sse2() {
        return;
    }
    assert_eq!(Pair::maybe(0), None);
    assert_eq!(Pair(5).split(), (Pair(2), Pair(3)));
    assert_eq!(Pair(1).twice(), [Pair(1), Pair(1)]);
    assert_eq!(Pair::sum(&[Pair(1), Pair(2)]), Ok(Pair(3)));
    let mut h = Hasher(0);
    h.update(&[Block(vec![0; 3], std::marker::PhantomData)]);
    assert_eq!(h.0, 12);
    let (a, b) = in_module::Cell(3).both();
    assert_eq!((a.0, b.map(|c| c.0)), (3, Some(-3)));
    assert_eq!(in_module::Cell(4).next(), Some(4));
}

#[test]
fn dotted_copies_dispatched_at_run_time() {
    if !crate::has_sse2() {
        return;
    }
    let level = if is_x86_feature_detected!("avx2") && is_x86_feature_detected!("sse4.2") {
        kernel_avx2_sse4_2::level()
    } else if is_x86_feature_detected!("sse4.1") {
        kernel_sse4_1::level()
    } else {
        kernel_sse2::level()
    };
    assert!(["sse2", "sse4.1", "sse4.2"].contains(&level));
    let mut acc = kernel_sse2::Acc(1);
    acc += 2;
    assert_eq!(acc.next(), Some(3));
    let (a, b) = kernel_sse2::Acc(1).pair().unwrap();
    assert_eq!((a.0, b.0), (1, 2));
    if is_x86_feature_detected!("sse4.1") {
        let mut acc = kernel_sse4_1::Acc(1);
        acc += 1;
        assert_eq!(acc.pair().map(|(a, b)| a.0 + b.0), Some(5));
    }
    if is_x86_feature_detected!("avx2") && is_x86_feature_detected!("sse4.2") {
        let mut acc = kernel_avx2_sse4_2::Acc(1);
        acc += 1;
        assert_eq!(acc.next().zip(acc.pair().map(|(a, _)| a.0)), Some((2, 2)));
    }
}
