//! The item's own tokens reach the compiler unchanged: every kind of token tree, and the spans
//! that `line!()` and `column!()` report.
#![cfg(any(target_arch = "x86", target_arch = "x86_64"))]
// A wrapped method's body is the body of an `unsafe fn`: with the lint denied, its `unsafe` block
// counts as needed on every Rust the crate supports (before 1.65, rustc calls it unnecessary).
#![deny(unsafe_op_in_unsafe_fn)]

use morvith_derive::unsafe_target_feature;

const BEFORE_LOCATION: u32 = line!();
#[unsafe_target_feature("sse2")]
fn location() -> (u32, u32) {
    (line!(), column!())
}

#[test]
fn spans_survive() {
    if !crate::has_sse2() {
        return;
    }
    assert_eq!(location(), (BEFORE_LOCATION + 3, 15));
}

/// Raw names, lifetimes, joint punctuation and every literal form.
#[unsafe_target_feature("sse2")]
fn r#match<'a>(x: &'a [u8], y: &[u8]) -> (&'a [u8], &'static [u8], char, f32, &'static str, i64) {
    let shifted = (1u32 << 4) >> 2;
    (
        &x[..shifted as usize - y.len()],
        b"b\x01",
        '\'',
        1.5e0f32,
        r#"raw "quoted""#,
        -0x10_i64,
    )
}

#[test]
fn every_token_kind_survives() {
    if !crate::has_sse2() {
        return;
    }
    let (head, bytes, ch, float, raw, int) = r#match(b"abcdef", b"z");
    assert_eq!(head, b"abc");
    assert_eq!(bytes, &[b'b', 1]);
    assert_eq!(ch, '\'');
    assert_eq!(float, 1.5);
    assert_eq!(raw, "raw \"quoted\"");
    assert_eq!(int, -16);
}

// `#[inline(always)] unsafe fn` is the common form of SIMD helpers; the feature attribute does
// not allow `inline(always)` beside it, so the helper compiles as `#[inline]`.
#[unsafe_target_feature("sse2")]
#[inline(always)]
unsafe fn double(x: u32) -> u32 {
    x * 2
}

pub struct Lanes(u32);

#[unsafe_target_feature("sse2")]
impl Lanes {
    #[inline(always)]
    unsafe fn raw(&self) -> u32 {
        self.0
    }

    pub fn get(&self) -> u32 {
        unsafe { self.raw() }
    }
}

#[unsafe_target_feature("sse2")]
mod helpers {
    #[inline(always)]
    #[allow(clippy::missing_safety_doc)]
    pub unsafe fn triple(x: u32) -> u32 {
        x * 3
    }
}

#[test]
fn inline_always_unsafe_fns_compile() {
    if !crate::has_sse2() {
        return;
    }
    // SAFETY: the CPU has SSE2, checked above.
    assert_eq!(unsafe { double(2) + helpers::triple(1) }, 7);
    assert_eq!(Lanes(5).get(), 5);
}
