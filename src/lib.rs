//! Attribute macros that let code using CPU-specific instructions be compiled with those target
//! features enabled, without making every function on the way `unsafe`.
//!
//! - `#[unsafe_target_feature("avx2,fma")]` on a function, an impl block or a module: each
//!   function it reaches keeps its signature, and its body moves into an inner
//!   `#[target_feature(enable = "...")]` function that the outer one calls. The outer function is
//!   safe to call, so the attribute's name carries the obligation: call it only where the CPU is
//!   known to have the features (after `is_x86_feature_detected!`, for instance).
//! - `#[unsafe_target_feature_specialize("sse2", "avx2", conditional("fma", unix))]` on a module:
//!   one copy of the module per argument (`m_sse2`, `m_avx2`, `m_fma`), each transformed as above
//!   with that argument's features; a `conditional` copy is gated by `#[cfg(...)]`. Inside the
//!   copies, an item marked `#[for_target_feature("fma")]` stays only in the copies whose features
//!   include `fma`.
//!
//! Every error is a compile error at the offending token.
//!
//! The expansion is done by a C++ engine that `build.rs` compiles with the system C++ compiler;
//! this crate holds only the compiler boundary.

mod bridge;
mod wire;

use proc_macro::TokenStream;

/// Compiles the functions of the annotated function, impl block or module with the target
/// features of its one string literal enabled, behind safe `#[inline(always)]` wrappers; an
/// `unsafe fn` only gains `#[target_feature(enable = "...")]`.
#[proc_macro_attribute]
pub fn unsafe_target_feature(args: TokenStream, item: TokenStream) -> TokenStream {
    bridge::expand(bridge::Macro::UnsafeTargetFeature, args, item)
}

/// Replaces the annotated module by one transformed copy per argument: a string literal of
/// features, or `conditional("features", condition)` for a copy behind `#[cfg(condition)]`.
#[proc_macro_attribute]
pub fn unsafe_target_feature_specialize(args: TokenStream, item: TokenStream) -> TokenStream {
    bridge::expand(bridge::Macro::UnsafeTargetFeatureSpecialize, args, item)
}

/// A safe function that calls the best of several copies of a function for the CPU it runs on.
#[proc_macro]
pub fn dispatch(input: TokenStream) -> TokenStream {
    bridge::expand(bridge::Macro::Dispatch, TokenStream::new(), input)
}
