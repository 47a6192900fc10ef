//! `dispatch!`: one safe function over the copies the attributes make, the first arm whose
//! features the CPU has taken, and the `_` arm otherwise.
#![cfg(any(target_arch = "x86", target_arch = "x86_64"))]
// The arms an earlier arm compiles out (the `_` arms behind `"sse2"`) still count as used.
#![deny(warnings)]

use morvith_derive::{dispatch, unsafe_target_feature, unsafe_target_feature_specialize};

/// Which copy ran, so each test can check the choice against what the CPU reports.
#[derive(Debug, PartialEq, Eq, Clone, Copy)]
pub enum Chosen {
    Avx2Fma,
    Sse41,
    Avx2Sse42,
    Sse2,
    Scalar,
}

/// The copy the arms `"avx2,fma"`, `"sse4.1"`, `_` pick on this machine.
fn expected_copy() -> Chosen {
    if is_x86_feature_detected!("avx2") && is_x86_feature_detected!("fma") {
        Chosen::Avx2Fma
    } else if is_x86_feature_detected!("sse4.1") {
        Chosen::Sse41
    } else {
        Chosen::Scalar
    }
}

mod free {
    use super::*;

    pub trait Weight {
        fn weight(&self) -> u32;
    }
    impl Weight for u8 {
        fn weight(&self) -> u32 {
            u32::from(*self)
        }
    }

    /// The work every copy shares; each copy adds which copy it is.
    pub fn weigh<T: Weight>(items: &[T], scale: &mut u32, bias: u32) -> u32 {
        *scale += 1;
        items.iter().map(|x| x.weight()).sum::<u32>() * *scale + bias
    }

    /// Copies `totals_avx2_fma` and `totals_sse4_1`.
    #[unsafe_target_feature_specialize("avx2,fma", "sse4.1")]
    pub mod totals {
        use super::*;

        #[for_target_feature("fma")]
        fn chosen() -> Chosen {
            Chosen::Avx2Fma
        }
        #[for_target_feature("sse4.1")]
        fn chosen() -> Chosen {
            Chosen::Sse41
        }

        pub fn total<'a, T>(items: &'a [T], scale: &mut u32, _: u8, bias: u32) -> (u32, Chosen)
        where
            T: Weight + 'a,
        {
            (weigh(items, scale, bias), chosen())
        }
    }

    pub fn scalar_total<'a, T>(items: &'a [T], scale: &mut u32, _: u8, bias: u32) -> (u32, Chosen)
    where
        T: Weight + 'a,
    {
        (weigh(items, scale, bias), Chosen::Scalar)
    }

    dispatch! {
        /// References, a slice, generics with a lifetime, a where clause, `_` and `mut` arguments.
        #[must_use]
        pub fn total<'a, T>(items: &'a [T], scale: &mut u32, _: u8, mut bias: u32) -> (u32, Chosen)
        where
            T: Weight + 'a,
        {
            "avx2, fma" => totals_avx2_fma::total,
            "sse4.1" => totals_sse4_1::total,
            _ => scalar_total,
        }
    }

    // Only the `_` arm: a plain forwarding function.
    dispatch! {
        pub(crate) fn only_fallback(x: u64) -> u64 {
            _ => u64::count_ones_wide,
        }
    }

    pub trait Wide {
        fn count_ones_wide(self) -> u64;
    }
    impl Wide for u64 {
        fn count_ones_wide(self) -> u64 {
            u64::from(self.count_ones())
        }
    }
}

#[test]
fn free_functions_forward_every_argument_to_the_arm_the_cpu_supports() {
    let mut scale = 1;
    let (value, copy) = free::total(&[1u8, 2, 3], &mut scale, 9, 4);
    assert_eq!((value, scale), (6 * 2 + 4, 2));
    assert_eq!(copy, expected_copy());
    assert_eq!(free::only_fallback(0b1011), 3);
}

pub struct Counter {
    hits: u32,
}

#[unsafe_target_feature("avx2,fma")]
impl Counter {
    fn peek_avx2_fma(&self) -> (u32, Chosen) {
        (self.hits, Chosen::Avx2Fma)
    }
    fn bump_avx2_fma(&mut self, by: u32) -> Chosen {
        self.hits += by;
        Chosen::Avx2Fma
    }
    fn finish_avx2_fma(self) -> (u32, Chosen) {
        (self.hits, Chosen::Avx2Fma)
    }
}

#[unsafe_target_feature("sse4.1")]
impl Counter {
    fn peek_sse4_1(&self) -> (u32, Chosen) {
        (self.hits, Chosen::Sse41)
    }
    fn bump_sse4_1(&mut self, by: u32) -> Chosen {
        self.hits += by;
        Chosen::Sse41
    }
    fn finish_sse4_1(self) -> (u32, Chosen) {
        (self.hits, Chosen::Sse41)
    }
}

impl Counter {
    fn peek_scalar(&self) -> (u32, Chosen) {
        (self.hits, Chosen::Scalar)
    }
    fn bump_scalar(&mut self, by: u32) -> Chosen {
        self.hits += by;
        Chosen::Scalar
    }
    fn finish_scalar(self) -> (u32, Chosen) {
        (self.hits, Chosen::Scalar)
    }

    dispatch! {
        pub fn peek(&self) -> (u32, Chosen) {
            "avx2,fma" => Self::peek_avx2_fma,
            "sse4.1" => Self::peek_sse4_1,
            _ => Self::peek_scalar,
        }
    }

    dispatch! {
        pub fn bump(&mut self, by: u32) -> Chosen {
            "avx2,fma" => Self::bump_avx2_fma,
            "sse4.1" => Self::bump_sse4_1,
            _ => Self::bump_scalar,
        }
    }

    dispatch! {
        pub fn finish(mut self) -> (u32, Chosen) {
            "avx2,fma" => <Self>::finish_avx2_fma,
            "sse4.1" => Self::finish_sse4_1,
            _ => Counter::finish_scalar,
        }
    }
}

#[test]
fn methods_forward_their_receiver_first() {
    let mut counter = Counter { hits: 1 };
    assert_eq!(counter.bump(4), expected_copy());
    assert_eq!(counter.peek(), (5, expected_copy()));
    assert_eq!(counter.finish(), (5, expected_copy()));
}

mod gated {
    use super::Chosen;

    #[allow(dead_code)]
    pub fn first() -> Chosen {
        Chosen::Avx2Fma
    }
    pub fn second() -> Chosen {
        Chosen::Sse41
    }
    pub fn scalar() -> Chosen {
        Chosen::Scalar
    }

    // Arms behind conditions that never and always hold, from inside a macro_rules! body.
    macro_rules! dispatch_gated {
        () => {
            morvith_derive::dispatch! {
                pub fn never_first() -> Chosen {
                    #[cfg(any())]
                    "avx2,fma" => first,
                    #[cfg(all())]
                    #[cfg(target_os = "linux")]
                    "sse4.1" => second,
                    _ => scalar,
                }
            }
        };
    }
    dispatch_gated! {}

    // A gated-out arm is compiled out with its path: this one names nothing that exists.
    morvith_derive::dispatch! {
        pub fn missing_path_gated_out() -> Chosen {
            #[cfg(any())]
            "sse2" => no_such_module::no_such_fn,
            _ => scalar,
        }
    }
}

#[test]
fn cfg_attributes_gate_their_arm() {
    let expected = if cfg!(target_os = "linux") && is_x86_feature_detected!("sse4.1") {
        Chosen::Sse41
    } else {
        Chosen::Scalar
    };
    assert_eq!(gated::never_first(), expected);
    assert_eq!(gated::missing_path_gated_out(), Chosen::Scalar);
}

/// Copies named as the feature texts give them: `kernel_sse4_1`, `kernel_avx2_sse4_2`,
/// `kernel_avx2_fma`.
#[unsafe_target_feature_specialize("sse2", "sse4.1", "avx2,sse4.2", "avx2,fma")]
mod kernel {
    use super::Chosen;

    #[for_target_feature("sse2")]
    pub fn which() -> Chosen {
        Chosen::Sse2
    }
    #[for_target_feature("sse4.1")]
    pub fn which() -> Chosen {
        Chosen::Sse41
    }
    #[for_target_feature("sse4.2")]
    pub fn which() -> Chosen {
        Chosen::Avx2Sse42
    }
    #[for_target_feature("fma")]
    pub fn which() -> Chosen {
        Chosen::Avx2Fma
    }

    /// Every copy agrees on the result; only its speed differs.
    pub fn sum(values: &[u32]) -> u64 {
        values.iter().map(|&v| u64::from(v)).sum()
    }
}

dispatch! {
    fn kernel_which() -> Chosen {
        "avx2,fma" => kernel_avx2_fma::which,
        "avx2,sse4.2" => kernel_avx2_sse4_2::which,
        "sse4.1" => kernel_sse4_1::which,
        "sse2" => kernel_sse2::which,
        _ => scalar_which,
    }
}

dispatch! {
    fn kernel_sum(values: &[u32]) -> u64 {
        "avx2,fma" => kernel_avx2_fma::sum,
        "avx2,sse4.2" => kernel_avx2_sse4_2::sum,
        "sse4.1" => kernel_sse4_1::sum,
        "sse2" => kernel_sse2::sum,
        _ => scalar_sum,
    }
}

// Never called on x86_64, where the `"sse2"` arm is always taken at compile time; taken on
// 32-bit x86 CPUs without SSE2.
fn scalar_which() -> Chosen {
    Chosen::Scalar
}

#[allow(dead_code)]
fn scalar_sum(values: &[u32]) -> u64 {
    values.iter().map(|&v| u64::from(v)).sum()
}

#[test]
fn specialized_copies_are_chosen_in_arm_order() {
    let detected = |features: &[&str]| {
        features.iter().all(|f| match *f {
            "avx2" => is_x86_feature_detected!("avx2"),
            "fma" => is_x86_feature_detected!("fma"),
            "sse4.2" => is_x86_feature_detected!("sse4.2"),
            "sse4.1" => is_x86_feature_detected!("sse4.1"),
            "sse2" => is_x86_feature_detected!("sse2"),
            _ => unreachable!(),
        })
    };
    let arms: [(&[&str], Chosen); 4] = [
        (&["avx2", "fma"], Chosen::Avx2Fma),
        (&["avx2", "sse4.2"], Chosen::Avx2Sse42),
        (&["sse4.1"], Chosen::Sse41),
        (&["sse2"], Chosen::Sse2),
    ];
    let expected = arms
        .iter()
        .find(|(features, _)| detected(features))
        .map_or(Chosen::Scalar, |arm| arm.1);
    assert_eq!(kernel_which(), expected);
    assert_eq!(kernel_sum(&[1, 2, 3, u32::MAX]), 6 + u64::from(u32::MAX));
}
