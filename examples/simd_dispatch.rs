//! Runtime dispatch over module copies specialized per target feature.
//!
//! `kernel` is written once; `unsafe_target_feature_specialize` makes, on Linux, `kernel_fma`,
//! then `kernel_avx2` and `kernel_sse2`, each compiled with its features enabled, and with
//! `dispatch(fallback = scalar)` a module `kernel` whose safe `dot` and `name` call the first
//! copy this CPU supports (`scalar`'s functions otherwise). A lone function gets its chooser from
//! `dispatch!`. The program checks the dispatched result against scalar code, then times every
//! copy the CPU supports.
//!
//! The copies' bodies are bodies of `unsafe fn`s. With `unsafe_op_in_unsafe_fn` denied, each
//! unsafe operation in them needs an `unsafe` block, as in a plain function, and those blocks
//! count as needed on every Rust version (before 1.65, rustc calls them unnecessary otherwise).
#![deny(unsafe_op_in_unsafe_fn)]

#[cfg(target_arch = "x86_64")]
mod simd {
    use morvith_derive::{dispatch, unsafe_target_feature, unsafe_target_feature_specialize};

    #[unsafe_target_feature_specialize(
        conditional("fma", target_os = "linux"),
        "avx2",
        "sse2",
        dispatch(fallback = scalar)
    )]
    pub mod kernel {
        use std::arch::x86_64::*;

        /// Dot product of two equally long slices, four lanes at a time.
        #[for_target_feature("sse2")]
        pub fn dot(a: &[f32], b: &[f32]) -> f32 {
            let chunks = a.len() / 4;
            let mut lanes = [0.0f32; 4];
            // SAFETY: the loads read whole chunks of four inside both slices; the store writes
            // `lanes`.
            unsafe {
                let mut acc = _mm_setzero_ps();
                for i in 0..chunks {
                    let x = _mm_loadu_ps(a.as_ptr().add(4 * i));
                    let y = _mm_loadu_ps(b.as_ptr().add(4 * i));
                    acc = _mm_add_ps(acc, _mm_mul_ps(x, y));
                }
                _mm_storeu_ps(lanes.as_mut_ptr(), acc);
            }
            lanes.iter().sum::<f32>() + tail(a, b, 4 * chunks)
        }

        /// Dot product of two equally long slices, eight lanes at a time.
        #[for_target_feature("avx2")]
        pub fn dot(a: &[f32], b: &[f32]) -> f32 {
            let chunks = a.len() / 8;
            // SAFETY: the loads read whole chunks of eight inside both slices.
            let acc = unsafe {
                let mut acc = _mm256_setzero_ps();
                for i in 0..chunks {
                    let x = _mm256_loadu_ps(a.as_ptr().add(8 * i));
                    let y = _mm256_loadu_ps(b.as_ptr().add(8 * i));
                    acc = _mm256_add_ps(acc, _mm256_mul_ps(x, y));
                }
                acc
            };
            sum_lanes(acc) + tail(a, b, 8 * chunks)
        }

        /// Dot product of two equally long slices, eight fused multiply-adds at a time.
        #[for_target_feature("fma")]
        pub fn dot(a: &[f32], b: &[f32]) -> f32 {
            let chunks = a.len() / 8;
            // SAFETY: the loads read whole chunks of eight inside both slices.
            let acc = unsafe {
                let mut acc = _mm256_setzero_ps();
                for i in 0..chunks {
                    let x = _mm256_loadu_ps(a.as_ptr().add(8 * i));
                    let y = _mm256_loadu_ps(b.as_ptr().add(8 * i));
                    acc = _mm256_fmadd_ps(x, y, acc);
                }
                acc
            };
            sum_lanes(acc) + tail(a, b, 8 * chunks)
        }

        #[for_target_feature("avx2")]
        fn sum_lanes(acc: __m256) -> f32 {
            let mut lanes = [0.0f32; 8];
            // SAFETY: the store writes `lanes`.
            unsafe { _mm256_storeu_ps(lanes.as_mut_ptr(), acc) };
            lanes.iter().sum()
        }

        #[for_target_feature("fma")]
        fn sum_lanes(acc: __m256) -> f32 {
            let mut lanes = [0.0f32; 8];
            // SAFETY: the store writes `lanes`.
            unsafe { _mm256_storeu_ps(lanes.as_mut_ptr(), acc) };
            lanes.iter().sum()
        }

        /// The copy's own name, to show which one a call reached.
        pub fn name() -> &'static str {
            module_path!()
        }

        /// The elements past the last full vector, in every copy.
        fn tail(a: &[f32], b: &[f32], from: usize) -> f32 {
            a[from..].iter().zip(&b[from..]).map(|(x, y)| x * y).sum()
        }
    }

    /// The entry points' last choice; on x86_64 every target enables sse2, so it is never called
    /// there, only referenced.
    pub mod scalar {
        pub fn dot(a: &[f32], b: &[f32]) -> f32 {
            a.iter().zip(b).map(|(x, y)| x * y).sum()
        }

        pub fn name() -> &'static str {
            "scalar"
        }
    }

    /// One function under one feature set: safe to call once the CPU is known to have it, which
    /// the `scale` below makes sure of.
    #[unsafe_target_feature("avx2")]
    fn scale_avx2(values: &mut [f32], factor: f32) {
        for v in values {
            *v *= factor;
        }
    }

    fn scale_scalar(values: &mut [f32], factor: f32) {
        for v in values {
            *v *= factor;
        }
    }

    dispatch! {
        pub fn scale(values: &mut [f32], factor: f32) {
            "avx2" => scale_avx2,
            _ => scale_scalar,
        }
    }
}

#[cfg(target_arch = "x86_64")]
fn main() {
    use std::time::Instant;

    let n = 1 << 16;
    let a: Vec<f32> = (0..n).map(|i| ((i % 17) as f32) * 0.25).collect();
    let mut b: Vec<f32> = (0..n).map(|i| ((i % 5) as f32) + 0.5).collect();
    simd::scale(&mut b, 0.5);
    let reference: f64 = a.iter().zip(&b).map(|(x, y)| *x as f64 * *y as f64).sum();
    let close = |result: f64| ((result - reference) / reference).abs() < 1e-3;

    let dispatched = simd::kernel::dot(&a, &b) as f64;
    println!(
        "kernel::dot calls {}: {}",
        simd::kernel::name(),
        if close(dispatched) { "ok" } else { "WRONG" }
    );
    let mut failed = !close(dispatched);

    type Kernel = fn(&[f32], &[f32]) -> f32;
    let mut variants: Vec<(&str, bool, Kernel)> = vec![
        ("scalar", true, simd::scalar::dot),
        ("dispatch", true, simd::kernel::dot),
        (
            "sse2",
            is_x86_feature_detected!("sse2"),
            simd::kernel_sse2::dot as Kernel,
        ),
        (
            "avx2",
            is_x86_feature_detected!("avx2"),
            simd::kernel_avx2::dot as Kernel,
        ),
    ];
    #[cfg(target_os = "linux")]
    variants.push((
        "fma",
        is_x86_feature_detected!("fma"),
        simd::kernel_fma::dot as Kernel,
    ));

    println!(
        "{:<8} {:<5} {:<6} {:>12}",
        "variant", "cpu", "check", "time"
    );
    let rounds = 200;
    for (name, supported, kernel) in variants {
        if !supported {
            println!("{name:<8} {:<5} {:<6} {:>12}", "no", "-", "-");
            continue;
        }
        let start = Instant::now();
        // Summing every round's result keeps each call observable.
        let mut total = 0.0f64;
        for _ in 0..rounds {
            total += kernel(&a, &b) as f64;
        }
        let result = total / rounds as f64;
        let per_call = start.elapsed() / rounds;
        let ok = close(result);
        failed |= !ok;
        println!(
            "{name:<8} {:<5} {:<6} {:>10.1?}",
            "yes",
            if ok { "ok" } else { "WRONG" },
            per_call
        );
    }
    if failed {
        std::process::exit(1);
    }
}

#[cfg(not(target_arch = "x86_64"))]
fn main() {
    println!("this example dispatches over x86_64 target features; nothing to run here");
}
