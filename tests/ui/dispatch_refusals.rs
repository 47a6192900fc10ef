// What `dispatch!` refuses, each at its anchor, one error per invocation.
use morvith_derive::dispatch;

pub fn a() {}

dispatch! { pub fn no_fallback() { "avx2" => a, } }

dispatch! { pub fn fallback_first() { _ => a, "avx2" => a } }

dispatch! { pub fn two_fallbacks() { _ => a, _ => a } }

dispatch! { pub fn empty_text() { "" => a, _ => a } }

dispatch! { pub fn empty_piece() { "avx2,,fma" => a, _ => a } }

dispatch! { pub fn unknown_name() { "avx2,avx3" => a, _ => a } }

dispatch! { pub fn not_a_literal() { avx2 => a, _ => a } }

dispatch! { pub fn byte_string() { b"avx2" => a, _ => a } }

dispatch! { pub fn no_arrow() { "avx2" a, _ => a } }

dispatch! { pub fn no_path() { "avx2" => , _ => a } }

dispatch! { pub fn no_comma() { "avx2" => a _ => a } }

dispatch! { pub fn gated_fallback() { "avx2" => a, #[cfg(unix)] _ => a } }

dispatch! { pub fn other_attribute() { #[inline] "avx2" => a, _ => a } }

dispatch! { pub fn inner_attribute() { #![allow(unused)] _ => a } }

dispatch! { pub fn tuple_pattern((x, y): (u8, u8)) { _ => a } }

dispatch! { pub fn argument_attribute(#[allow(unused)] x: u8) { _ => a } }

dispatch! { pub unsafe fn unsafe_marker() { _ => a } }

dispatch! { pub async fn async_marker() { _ => a } }

dispatch! { pub const fn const_marker() { _ => a } }

dispatch! { pub extern "C" fn extern_marker() { _ => a } }

dispatch! { pub struct NotAFunction; }

dispatch! { pub fn no_body(); }

dispatch! {}

dispatch! { pub fn empty_arms() {} }
