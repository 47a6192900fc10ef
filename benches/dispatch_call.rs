//! A call through a chooser (`dispatch!` and the family form) against a call through a cached
//! function pointer (an atomic load and an indirect call) and a direct call of the copy chosen,
//! on this machine.
//!
//!     cargo bench --bench dispatch_call
//!
//! Each measurement is the best of several runs of many calls, in nanoseconds per call. The
//! arguments and results pass through volatile memory, so the compiler can neither hoist the call
//! out of the loop nor drop it.

#[cfg(target_arch = "x86_64")]
mod bench {
    use morvith_derive::{dispatch, unsafe_target_feature_specialize};
    use std::sync::atomic::{AtomicPtr, Ordering};
    use std::time::Instant;

    #[unsafe_target_feature_specialize("avx2,fma", dispatch(fallback = scalar))]
    pub mod kernel {
        /// Dot product; the copies differ only in what the compiler may use for it.
        pub fn dot(a: &[f32], b: &[f32]) -> f32 {
            a.iter().zip(b).map(|(x, y)| x * y).sum()
        }
    }

    pub mod scalar {
        pub fn dot(a: &[f32], b: &[f32]) -> f32 {
            a.iter().zip(b).map(|(x, y)| x * y).sum()
        }
    }

    dispatch! {
        pub fn dot(a: &[f32], b: &[f32]) -> f32 {
            "avx2,fma" => kernel_avx2_fma::dot,
            _ => scalar::dot,
        }
    }

    type Dot = fn(&[f32], &[f32]) -> f32;

    // The cached-pointer chooser: the first call detects and stores the copy, every call loads it.
    static CACHED: AtomicPtr<()> = AtomicPtr::new(detect_and_call as *mut ());

    fn detect_and_call(a: &[f32], b: &[f32]) -> f32 {
        let chosen: Dot = if is_x86_feature_detected!("avx2") && is_x86_feature_detected!("fma") {
            kernel_avx2_fma::dot
        } else {
            scalar::dot
        };
        CACHED.store(chosen as *mut (), Ordering::Relaxed);
        chosen(a, b)
    }

    fn cached_dot(a: &[f32], b: &[f32]) -> f32 {
        let f = CACHED.load(Ordering::Relaxed);
        // SAFETY: CACHED only ever holds a `Dot`.
        let f: Dot = unsafe { std::mem::transmute::<*mut (), Dot>(f) };
        f(a, b)
    }

    fn per_call(calls: u32, mut call: impl FnMut()) -> f64 {
        (0..9)
            .map(|_| {
                let start = Instant::now();
                for _ in 0..calls {
                    call();
                }
                start.elapsed().as_secs_f64() * 1e9 / f64::from(calls)
            })
            .fold(f64::INFINITY, f64::min)
    }

    fn measure(bytes: usize, calls: u32, direct: Dot) {
        let len = bytes / 4;
        let a: Vec<f32> = (0..len).map(|i| i as f32 * 0.5).collect();
        let b: Vec<f32> = (0..len).map(|i| 1.0 - i as f32 * 0.25).collect();
        let mut sink = 0.0f32;
        // Each side is called in place (no pointer of the chooser taken), as a user calls it.
        let mut run = |which: u8| {
            per_call(calls, || {
                // SAFETY: reads and writes of valid local places.
                let (x, y) = unsafe {
                    (
                        std::ptr::read_volatile(&&a[..]),
                        std::ptr::read_volatile(&&b[..]),
                    )
                };
                let r = match which {
                    0 => dot(x, y),
                    1 => kernel::dot(x, y),
                    2 => cached_dot(x, y),
                    _ => direct(x, y),
                };
                unsafe { std::ptr::write_volatile(&mut sink, r) };
            })
        };
        let [standalone, family, cached, direct] = [run(0), run(1), run(2), run(3)];
        println!(
            "{:>8} {:>10.2} {:>10.2} {:>10.2} {:>10.2}",
            bytes, standalone, family, cached, direct
        );
    }

    pub fn main() {
        let (name, direct): (&str, Dot) =
            if is_x86_feature_detected!("avx2") && is_x86_feature_detected!("fma") {
                ("kernel_avx2_fma::dot", kernel_avx2_fma::dot)
            } else {
                ("scalar::dot", scalar::dot)
            };
        println!("the choosers call {} here; ns per call:", name);
        println!(
            "{:>8} {:>10} {:>10} {:>10} {:>10}",
            "bytes", "dispatch!", "family", "cached", "direct"
        );
        for (bytes, calls) in [(64, 10_000_000), (1024, 2_000_000), (65536, 40_000)] {
            measure(bytes, calls, direct);
        }
    }
}

fn main() {
    #[cfg(target_arch = "x86_64")]
    bench::main();
}
