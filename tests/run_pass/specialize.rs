//! `#[unsafe_target_feature_specialize]`: one module copy per feature set, items selected per
//! copy, chosen at run time.
#![cfg(any(target_arch = "x86", target_arch = "x86_64"))]
// The copies' bodies are bodies of `unsafe fn`s: with the lint denied, their `unsafe` blocks count
// as needed on every Rust the crate supports (before 1.65, rustc calls them unnecessary otherwise).
#![deny(unsafe_op_in_unsafe_fn)]

use morvith_derive::unsafe_target_feature_specialize;

#[unsafe_target_feature_specialize("sse2", "avx2", conditional("sse2, ssse3", unix))]
mod sum {
    #[cfg(target_arch = "x86")]
    use std::arch::x86::*;
    #[cfg(target_arch = "x86_64")]
    use std::arch::x86_64::*;

    /// Adds 32-bit lanes four at a time.
    #[for_target_feature("sse2")]
    pub fn total(values: &[i32]) -> i32 {
        let chunks = values.chunks_exact(4);
        let tail: i32 = chunks.remainder().iter().sum();
        let mut lanes = [0i32; 4];
        // SAFETY: each load reads one whole chunk, the store writes `lanes`; unaligned both.
        unsafe {
            let mut acc = _mm_setzero_si128();
            for c in chunks {
                acc = _mm_add_epi32(acc, _mm_loadu_si128(c.as_ptr() as *const __m128i));
            }
            _mm_storeu_si128(lanes.as_mut_ptr() as *mut __m128i, acc);
        }
        lanes.iter().sum::<i32>() + tail
    }

    /// Adds 32-bit lanes eight at a time.
    #[for_target_feature("avx2")]
    pub fn total(values: &[i32]) -> i32 {
        let chunks = values.chunks_exact(8);
        let tail: i32 = chunks.remainder().iter().sum();
        let mut lanes = [0i32; 8];
        // SAFETY: each load reads one whole chunk, the store writes `lanes`; unaligned both.
        unsafe {
            let mut acc = _mm256_setzero_si256();
            for c in chunks {
                acc = _mm256_add_epi32(acc, _mm256_loadu_si256(c.as_ptr() as *const __m256i));
            }
            _mm256_storeu_si256(lanes.as_mut_ptr() as *mut __m256i, acc);
        }
        lanes.iter().sum::<i32>() + tail
    }

    /// Only in the copy that has ssse3.
    #[for_target_feature("ssse3")]
    pub fn has_ssse3_copy() -> bool {
        true
    }

    pub fn name() -> &'static str {
        module_path!()
    }

    pub mod inner {
        // Nested modules are transformed without the selection: the attribute stays, unread.
        pub fn depth() -> u8 {
            1
        }
    }
}

fn scalar(values: &[i32]) -> i32 {
    values.iter().sum()
}

#[test]
fn every_variant_agrees_with_scalar_code() {
    if !crate::has_sse2() {
        return;
    }
    let values: Vec<i32> = (-50..77).collect();
    let expected = scalar(&values);
    assert_eq!(sum_sse2::total(&values), expected);
    if is_x86_feature_detected!("avx2") {
        assert_eq!(sum_avx2::total(&values), expected);
    }
    #[cfg(unix)]
    if is_x86_feature_detected!("ssse3") {
        assert_eq!(sum_sse2_ssse3::total(&values), expected);
        assert!(sum_sse2_ssse3::has_ssse3_copy());
    }
}

#[test]
fn copies_carry_their_own_names_and_shared_items() {
    if !crate::has_sse2() {
        return;
    }
    assert!(sum_sse2::name().ends_with("sum_sse2"));
    assert!(sum_avx2::name().ends_with("sum_avx2"));
    assert_eq!(sum_sse2::inner::depth() + sum_avx2::inner::depth(), 2);
    #[cfg(unix)]
    {
        assert!(sum_sse2_ssse3::name().ends_with("sum_sse2_ssse3"));
        assert_eq!(sum_sse2_ssse3::inner::depth(), 1);
    }
}

// A specialized module inside a specialized module is expanded again in the outer one's output,
// so its function is wrapped for both lists.
#[unsafe_target_feature_specialize("sse2")]
mod outer {
    #[morvith_derive::unsafe_target_feature_specialize("sse2")]
    pub mod inner {
        pub fn twice(x: u32) -> u32 {
            x * 2
        }
    }
}

#[test]
fn nested_specialized_modules_expand_twice() {
    assert_eq!(outer_sse2::inner_sse2::twice(21), 42);
}
