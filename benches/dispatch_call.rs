//! A call through `dispatch!` against a direct call of the copy it chooses, on this machine.
//!
//!     cargo bench --bench dispatch_call
//!
//! Each measurement is the best of several runs of many calls, in nanoseconds per call. The
//! arguments and results pass through volatile memory, so the compiler can neither hoist the call
//! out of the loop nor drop it.

#[cfg(target_arch = "x86_64")]
mod bench {
    use morvith_derive::{dispatch, unsafe_target_feature_specialize};
    use std::time::Instant;

    #[unsafe_target_feature_specialize("sse2", "avx2,fma")]
    pub mod kernel {
        /// Dot product; the copies differ only in what the compiler may use for it.
        pub fn dot(a: &[f32], b: &[f32]) -> f32 {
            a.iter().zip(b).map(|(x, y)| x * y).sum()
        }
    }

    dispatch! {
        pub fn dot(a: &[f32], b: &[f32]) -> f32 {
            "avx2,fma" => kernel_avx2_fma::dot,
            _ => kernel_sse2::dot,
        }
    }

    fn per_call(calls: u32, mut call: impl FnMut()) -> f64 {
        (0..7)
            .map(|_| {
                let start = Instant::now();
                for _ in 0..calls {
                    call();
                }
                start.elapsed().as_secs_f64() * 1e9 / f64::from(calls)
            })
            .fold(f64::INFINITY, f64::min)
    }

    type Dot = fn(&[f32], &[f32]) -> f32;

    fn measure(len: usize, calls: u32, direct: Dot) {
        let a: Vec<f32> = (0..len).map(|i| i as f32 * 0.5).collect();
        let b: Vec<f32> = (0..len).map(|i| 1.0 - i as f32 * 0.25).collect();
        let mut sink = 0.0f32;
        let mut run = |f: Dot| {
            per_call(calls, || {
                // SAFETY: reads and writes of valid local places.
                let (x, y) = unsafe {
                    (
                        std::ptr::read_volatile(&&a[..]),
                        std::ptr::read_volatile(&&b[..]),
                    )
                };
                let r = f(x, y);
                unsafe { std::ptr::write_volatile(&mut sink, r) };
            })
        };
        let through_dispatch = run(dot);
        let direct_call = run(direct);
        println!(
            "{:>6} {:>14.2} {:>14.2} {:>+10.2}",
            len,
            through_dispatch,
            direct_call,
            through_dispatch - direct_call
        );
    }

    pub fn main() {
        let (name, direct): (&str, Dot) =
            if is_x86_feature_detected!("avx2") && is_x86_feature_detected!("fma") {
                ("kernel_avx2_fma::dot", kernel_avx2_fma::dot)
            } else {
                ("kernel_sse2::dot", kernel_sse2::dot)
            };
        println!("dispatch! chooses {} here; ns per call:", name);
        println!(
            "{:>6} {:>14} {:>14} {:>10}",
            "len", "dispatch!", "direct", "overhead"
        );
        for (len, calls) in [
            (0, 20_000_000),
            (8, 20_000_000),
            (64, 5_000_000),
            (1024, 500_000),
        ] {
            measure(len, calls, direct);
        }
    }
}

fn main() {
    #[cfg(target_arch = "x86_64")]
    bench::main();
}
