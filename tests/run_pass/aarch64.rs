//! The attributes with aarch64's own features. `neon` is enabled on every aarch64 target, so its
//! wrappers are called without a check; `aes`, `crc`, `sha2`, `dotprod` and `sve` are asked of the
//! CPU first. Each body proves that its feature is enabled: by a NEON intrinsic, or by an `asm!`
//! instruction that the assembler accepts only with the feature, whose result is checked.
#![cfg(target_arch = "aarch64")]
// Wrapped bodies are bodies of `unsafe fn`s: with the lint denied, their `unsafe` blocks count as
// needed on every Rust the crate supports (before 1.65, rustc calls them unnecessary otherwise).
#![deny(unsafe_op_in_unsafe_fn)]

use morvith_derive::{unsafe_target_feature, unsafe_target_feature_specialize};
use std::arch::aarch64::*;
use std::arch::asm;
use std::arch::is_aarch64_feature_detected as detected;

/// The CRC-32 (polynomial 0x04C11DB7, bits reflected, no inversions) of `data`'s four bytes
/// after `crc`, as `crc32w` computes it.
fn crc32_word(mut crc: u32, data: u32) -> u32 {
    crc ^= data;
    for _ in 0..32 {
        crc = (crc >> 1) ^ (0xEDB8_8320 & (crc & 1).wrapping_neg());
    }
    crc
}

/// Sums four lanes at a time with NEON.
#[unsafe_target_feature("neon")]
fn lane_sum(values: &[u32; 8]) -> u32 {
    // SAFETY: each load reads four of the eight values.
    unsafe {
        let low = vld1q_u32(values.as_ptr());
        let high = vld1q_u32(values.as_ptr().add(4));
        vaddvq_u32(vaddq_u32(low, high))
    }
}

// Generics, a `mut` argument and `_` forwarded to the inner function.
#[unsafe_target_feature("crc")]
fn checksum<T: Into<u32> + Copy>(words: &[T], mut crc: u32, _: &str) -> u32 {
    for &w in words {
        let r: u32;
        // SAFETY: `crc32w` reads and writes registers only.
        unsafe {
            asm!(
                "crc32w {r:w}, {c:w}, {d:w}",
                r = out(reg) r,
                c = in(reg) crc,
                d = in(reg) w.into()
            )
        };
        crc = r;
    }
    crc
}

#[unsafe_target_feature("sve")]
unsafe fn vector_bytes() -> u64 {
    let bytes: u64;
    // SAFETY: `cntb` reads the vector length only.
    unsafe { asm!("cntb {b}", b = out(reg) bytes) };
    bytes
}

// Kept where neon is enabled at compile time, as on every aarch64 target.
#[unsafe_target_feature("neon")]
#[test]
fn gated_test_runs_where_the_feature_is_enabled() {
    assert_eq!(lane_sum(&[1; 8]), 8);
}

#[test]
fn functions_prove_their_features() {
    assert_eq!(lane_sum(&[1, 2, 3, 4, 5, 6, 7, 8]), 36);
    if detected!("crc") {
        let words = [0xDEAD_BEEFu32, 7, 0];
        let expected = words.iter().fold(!0, |c, &w| crc32_word(c, w));
        assert_eq!(checksum(&words, !0, "x"), expected);
    }
    if detected!("sve") {
        // SAFETY: the CPU has SVE, checked above.
        let bytes = unsafe { vector_bytes() };
        assert!(bytes >= 16 && bytes % 16 == 0, "{}", bytes);
    }
}

pub struct Block(pub [u8; 16]);

/// One AES round (`aese`: add the key, shift the rows, substitute the bytes) of the block.
#[unsafe_target_feature("aes")]
impl Block {
    pub fn encrypt_round(&mut self, key: &Block) {
        // SAFETY: the block and the key are 16 bytes each; `aese` works in registers.
        unsafe {
            let mut state = vld1q_u8(self.0.as_ptr());
            asm!(
                "aese {s:v}.16b, {k:v}.16b",
                s = inout(vreg) state,
                k = in(vreg) vld1q_u8(key.0.as_ptr())
            );
            vst1q_u8(self.0.as_mut_ptr(), state);
        }
    }

    pub fn first(&self) -> u8 {
        self.0[0]
    }
}

pub trait Schedule {
    /// The first word of the message schedule's `sha256su0` step.
    fn schedule(&self) -> u32;
}

#[unsafe_target_feature("sha2")]
impl Schedule for [u32; 8] {
    fn schedule(&self) -> u32 {
        // SAFETY: the eight words are two vectors; `sha256su0` works in registers.
        unsafe {
            let mut w0 = vld1q_u32(self.as_ptr());
            asm!(
                "sha256su0 {a:v}.4s, {b:v}.4s",
                a = inout(vreg) w0,
                b = in(vreg) vld1q_u32(self.as_ptr().add(4))
            );
            vgetq_lane_u32(w0, 0)
        }
    }
}

/// sigma0 of the message schedule: what `sha256su0` adds to the first word from the second.
fn sigma0(x: u32) -> u32 {
    x.rotate_right(7) ^ x.rotate_right(18) ^ (x >> 3)
}

#[test]
fn impl_blocks_prove_their_features() {
    if detected!("aes") {
        let mut block = Block([0; 16]);
        block.encrypt_round(&Block([0; 16]));
        // The S-box maps 0 to 0x63.
        assert_eq!(block.0, [0x63; 16]);
        assert_eq!(block.first(), 0x63);
    }
    if detected!("sha2") {
        let words = [1, 0x8000_0000, 0, 0, 0, 0, 0, 0];
        assert_eq!(words.schedule(), 1u32.wrapping_add(sigma0(0x8000_0000)));
    }
}

#[unsafe_target_feature("dotprod")]
mod dot {
    pub struct Bytes(pub [u8; 16]);

    impl Bytes {
        /// The four sums of four byte products each (`udot`).
        pub fn dot(&self, other: &Bytes) -> [u32; 4] {
            use std::arch::aarch64::*;
            let mut out = [0u32; 4];
            // SAFETY: both sides are 16 bytes; `udot` works in registers.
            unsafe {
                let mut acc = vdupq_n_u32(0);
                let (a, b) = (vld1q_u8(self.0.as_ptr()), vld1q_u8(other.0.as_ptr()));
                std::arch::asm!(
                    "udot {acc:v}.4s, {a:v}.16b, {b:v}.16b",
                    acc = inout(vreg) acc,
                    a = in(vreg) a,
                    b = in(vreg) b
                );
                vst1q_u32(out.as_mut_ptr(), acc);
            }
            out
        }
    }

    pub mod nested {
        pub fn lanes() -> usize {
            4
        }
    }
}

#[test]
fn modules_prove_their_features() {
    assert_eq!(dot::nested::lanes(), 4);
    if detected!("dotprod") {
        let a = dot::Bytes([1, 2, 3, 4, 1, 1, 1, 1, 0, 0, 0, 0, 255, 255, 255, 255]);
        let b = dot::Bytes([1, 1, 1, 1, 2, 2, 2, 2, 9, 9, 9, 9, 255, 255, 255, 255]);
        assert_eq!(a.dot(&b), [10, 8, 0, 4 * 255 * 255]);
    }
}

#[unsafe_target_feature_specialize("neon", "neon,crc", conditional("sve", unix))]
mod kernel {
    #[for_target_feature("neon")]
    pub fn sum(values: &[u32; 8]) -> u32 {
        super::lane_sum(values)
    }

    #[for_target_feature("sve")]
    pub fn sum(values: &[u32; 8]) -> u32 {
        let bytes: u64;
        // SAFETY: `cntb` reads the vector length only.
        unsafe { std::arch::asm!("cntb {b}", b = out(reg) bytes) };
        assert!(bytes >= 16);
        values.iter().sum()
    }

    #[for_target_feature("crc")]
    pub fn crc(word: u32) -> u32 {
        let r: u32;
        // SAFETY: `crc32w` reads and writes registers only.
        unsafe {
            std::arch::asm!(
                "crc32w {r:w}, {c:w}, {d:w}",
                r = out(reg) r,
                c = in(reg) 0,
                d = in(reg) word
            )
        };
        r
    }

    pub fn name() -> &'static str {
        module_path!()
    }
}

#[test]
fn specialized_copies_prove_their_features() {
    let values = [1, 2, 3, 4, 5, 6, 7, 8];
    assert_eq!(kernel_neon::sum(&values), 36);
    assert!(kernel_neon::name().ends_with("kernel_neon"));
    if detected!("crc") {
        assert_eq!(kernel_neon_crc::sum(&values), 36);
        assert_eq!(kernel_neon_crc::crc(0x1234), crc32_word(0, 0x1234));
        assert!(kernel_neon_crc::name().ends_with("kernel_neon_crc"));
    }
    #[cfg(unix)]
    if detected!("sve") {
        assert_eq!(kernel_sve::sum(&values), 36);
        assert!(kernel_sve::name().ends_with("kernel_sve"));
    }
}

/// The family form: `family::name` calls the first copy this CPU runs (`family_sve` on unix,
/// then `family_crc`), else `family_scalar::name`.
#[unsafe_target_feature_specialize(
    conditional("sve", unix),
    "crc",
    dispatch(fallback = family_scalar)
)]
pub mod family {
    pub fn name() -> &'static str {
        module_path!()
    }
}

mod family_scalar {
    pub fn name() -> &'static str {
        module_path!()
    }
}

#[test]
fn the_family_form_takes_the_first_copy_detected() {
    let expected = if cfg!(unix) && detected!("sve") {
        "family_sve"
    } else if detected!("crc") {
        "family_crc"
    } else {
        "family_scalar"
    };
    assert!(family::name().ends_with(expected), "{}", family::name());
}

// `#[inline(always)] unsafe fn` under the attribute compiles as `#[inline]`.
#[unsafe_target_feature("neon")]
#[inline(always)]
unsafe fn doubled(x: u32) -> u32 {
    x * 2
}

const BEFORE_LOCATION: u32 = line!();
#[unsafe_target_feature("neon")]
fn location() -> (u32, u32) {
    (line!(), column!())
}

#[test]
fn the_items_tokens_pass_through() {
    // SAFETY: every aarch64 target enables neon.
    assert_eq!(unsafe { doubled(21) }, 42);
    assert_eq!(location(), (BEFORE_LOCATION + 3, 15));
}
