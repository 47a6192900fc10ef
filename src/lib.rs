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

/// One safe function that calls the best of several copies of a function for the CPU it runs on.
///
/// ```ignore
/// morvith_derive::dispatch! {
///     /// Dot product on the best instruction set of this CPU.
///     pub fn dot(a: &[f32], b: &[f32]) -> f32 {
///         "avx2,fma" => kernel_avx2_fma::dot,
///         #[cfg(unix)]
///         "sse4.1" => kernel_sse4_1::dot,
///         _ => scalar::dot,
///     }
/// }
/// ```
///
/// The input is one function: its outer attributes and doc comments, visibility, generics, where
/// clause and return type are kept as written, and its body is a list of arms, highest priority
/// first. An arm is a feature literal (cut at `,`, spaces removed, as for
/// `unsafe_target_feature_specialize`) and the path of the function to call; `#[cfg(...)]` on an
/// arm gates it. The `_` arm is required, comes last and is called when no other arm is taken.
///
/// The generated function forwards its arguments by name, in order (`kernel_avx2_fma::dot(a, b)`;
/// a receiver first: `Self::sum_avx2(self)`). An arm whose features are all enabled at compile
/// time is called with no check, and the arms after it are compiled out, paths included.
/// Otherwise the arm is checked at run time with `is_x86_feature_detected!` (x86, x86_64) or
/// `is_aarch64_feature_detected!` (aarch64) where that macro knows all its features, and at
/// compile time only elsewhere. The standard library caches detection: a check is a few loads
/// and a branch.
///
/// Run-time detection needs `std`; the generated function names it once, so a `#![no_std]` crate
/// gets a single error, and can bring `std` in with `extern crate std;`.
///
/// # Safety argument
///
/// The generated function is safe because it calls an arm only after checking exactly that arm's
/// features. That holds when each arm's path is a function compiled for at most those features:
/// the safe wrapper of a copy made with the same feature text (`"avx2,fma"` with the copy
/// `kernel_avx2_fma` of `#[unsafe_target_feature_specialize("avx2,fma")]`, or with
/// `#[unsafe_target_feature("avx2,fma")]`), or a function that needs less. The arms are called
/// without an `unsafe` block, so a path naming an `unsafe fn` does not compile.
///
/// # Errors
///
/// A compile error at the offending token for: no `_` arm, or `_` before the last arm; a gated
/// `_` arm; an arm attribute other than `#[cfg(...)]`; an empty feature text or piece; a feature
/// name that rustc knows for none of x86_64, aarch64, arm, riscv64, powerpc64, wasm32 and
/// loongarch64; `const`, `async`, `unsafe` or `extern` on the function; an argument pattern other
/// than a name or `_`.
#[proc_macro]
pub fn dispatch(input: TokenStream) -> TokenStream {
    bridge::expand(bridge::Macro::Dispatch, TokenStream::new(), input)
}
