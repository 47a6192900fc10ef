//! The family form: `dispatch(fallback = path)` makes, beside the copies, a module of the
//! annotated module's name whose public functions each call the first copy the CPU can run.
#![cfg(any(target_arch = "x86", target_arch = "x86_64"))]
#![deny(warnings)]

use morvith_derive::unsafe_target_feature_specialize;

#[derive(Debug, PartialEq, Eq, Clone, Copy)]
pub enum Chosen {
    Avx2Fma,
    Sse41,
    Bmi2,
    Scalar,
}

pub trait Weight {
    fn weight(&self) -> u32;
}
impl Weight for u16 {
    fn weight(&self) -> u32 {
        u32::from(*self)
    }
}

/// Copies `kernel_avx2_fma`, `kernel_sse4_1` and, on unix, `kernel_bmi2`; `kernel` chooses.
#[unsafe_target_feature_specialize(
    "avx2,fma",
    "sse4.1",
    conditional("bmi2", unix),
    dispatch(fallback = scalar)
)]
pub mod kernel {
    use super::{Chosen, Weight};
    // Unused by the choosers: allowed there.
    use std::fmt::Debug;

    #[for_target_feature("fma")]
    fn chosen() -> Chosen {
        Chosen::Avx2Fma
    }
    #[for_target_feature("sse4.1")]
    fn chosen() -> Chosen {
        Chosen::Sse41
    }
    #[for_target_feature("bmi2")]
    fn chosen() -> Chosen {
        Chosen::Bmi2
    }

    /// Generic, with a lifetime and a where clause: the chooser's calls infer the copies' ones.
    pub fn total<'a, T>(items: &'a [T], bias: impl Into<u32>) -> (u32, Chosen)
    where
        T: Weight + Debug + 'a,
    {
        let sum: u32 = items.iter().map(Weight::weight).sum();
        (sum + bias.into(), chosen())
    }

    /// Kept by the `avx2,fma` copy only, so its chooser has that arm and the fallback.
    #[for_target_feature("fma")]
    pub fn fused(x: f32, y: f32, z: f32) -> (f32, Chosen) {
        (x.mul_add(y, z), chosen())
    }

    /// Two functions of one name for different copies, none for `avx512f`: one chooser.
    #[for_target_feature("sse4.1")]
    pub fn name() -> &'static str {
        "sse4.1"
    }
    #[for_target_feature("fma")]
    pub fn name() -> &'static str {
        "avx2,fma"
    }
}

mod scalar {
    use super::{Chosen, Weight};

    pub fn total<T: Weight>(items: &[T], bias: impl Into<u32>) -> (u32, Chosen) {
        let sum: u32 = items.iter().map(Weight::weight).sum();
        (sum + bias.into(), Chosen::Scalar)
    }
    pub fn fused(x: f32, y: f32, z: f32) -> (f32, Chosen) {
        (x * y + z, Chosen::Scalar)
    }
    pub fn name() -> &'static str {
        "scalar"
    }
}

/// A fallback written as `self::...` and a restricted visibility.
#[unsafe_target_feature_specialize("avx2", dispatch(fallback = self::plain))]
pub(crate) mod doubled {
    pub(crate) fn double(x: u32) -> u32 {
        x * 2
    }
}

mod plain {
    pub fn double(x: u32) -> u32 {
        x + x
    }
}

fn has(features: &[&str]) -> bool {
    features.iter().all(|f| match *f {
        "avx2" => is_x86_feature_detected!("avx2"),
        "fma" => is_x86_feature_detected!("fma"),
        "sse4.1" => is_x86_feature_detected!("sse4.1"),
        "bmi2" => cfg!(unix) && is_x86_feature_detected!("bmi2"),
        _ => unreachable!(),
    })
}

/// The first of `arms` whose features the CPU has, else `Scalar`.
fn first_detected(arms: &[(&[&str], Chosen)]) -> Chosen {
    arms.iter()
        .find(|(features, _)| has(features))
        .map_or(Chosen::Scalar, |arm| arm.1)
}

#[test]
fn each_function_calls_the_first_copy_the_cpu_runs_that_keeps_it() {
    let all: [(&[&str], Chosen); 3] = [
        (&["avx2", "fma"], Chosen::Avx2Fma),
        (&["sse4.1"], Chosen::Sse41),
        (&["bmi2"], Chosen::Bmi2),
    ];
    assert_eq!(
        kernel::total(&[1u16, 2, 3], 4u8),
        (10, first_detected(&all))
    );

    let (value, chosen) = kernel::fused(2.0, 3.0, 1.0);
    assert_eq!(value, 7.0);
    assert_eq!(chosen, first_detected(&all[..1]));

    let name = match first_detected(&all[..2]) {
        Chosen::Avx2Fma => "avx2,fma",
        Chosen::Sse41 => "sse4.1",
        _ => "scalar",
    };
    assert_eq!(kernel::name(), name);

    assert_eq!(doubled::double(21), 42);
    // The copies stay as they are, callable by name.
    assert_eq!(kernel_sse4_1::name(), "sse4.1");
}
