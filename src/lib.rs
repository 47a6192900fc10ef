//! Attribute macros that let code using CPU-specific instructions be compiled with those target
//! features enabled, without making every function on the way `unsafe`.
//!
//! - `#[unsafe_target_feature("avx2,fma")]` on a function, an impl block or a module: each
//!   function it reaches keeps its signature, and its body moves into an inner
//!   `#[target_feature(enable = "...")]` function that the outer one calls. The outer function is
//!   safe to call, so the attribute's name carries the obligation: call it only where the CPU is
//!   known to have the features (after `is_x86_feature_detected!`, for instance).
//! - `#[unsafe_target_feature_specialize("avx2", "sse2")]` on a module: one copy of the module per
//!   argument, each transformed as above with that argument's features. Not available yet: for
//!   now it gives a compile error.
//!
//! The expansion is done by a C++ engine that `build.rs` compiles with the system C++ compiler;
//! this crate holds only the compiler boundary.

mod bridge;
mod wire;

use proc_macro::TokenStream;

#[proc_macro_attribute]
pub fn unsafe_target_feature(args: TokenStream, item: TokenStream) -> TokenStream {
    bridge::expand(bridge::Macro::UnsafeTargetFeature, args, item)
}

#[proc_macro_attribute]
pub fn unsafe_target_feature_specialize(args: TokenStream, item: TokenStream) -> TokenStream {
    bridge::expand(bridge::Macro::UnsafeTargetFeatureSpecialize, args, item)
}
