//! Attribute macros for code that uses CPU-specific instructions: each function they reach is
//! compiled with target features enabled, behind a safe wrapper, so the code on the way to it
//! need not be `unsafe`.
//!
//! - [`#[unsafe_target_feature("avx2")]`](macro@unsafe_target_feature) on a function, an impl
//!   block or a module: every function it reaches keeps its signature, and its body moves into
//!   an inner `#[target_feature(enable = "avx2")]` function that the outer one calls.
//! - [`#[unsafe_target_feature_specialize("sse2", "avx2")]`](macro@unsafe_target_feature_specialize)
//!   on a module: one copy of the module per feature set (`kernel_sse2`, `kernel_avx2`), each
//!   transformed as above, with items chosen per copy by `#[for_target_feature("...")]`.
//! - [`dispatch!`](macro@dispatch) around a function whose body lists feature sets and the
//!   function to call for each: a safe entry point that checks the CPU at run time (or at
//!   compile time, where the features are enabled) and calls the best copy it may.
//!
//! The wrappers are safe to call, but only sound on a CPU that has the features: the `unsafe` in
//! the attributes' names marks the promise that whoever writes the attribute makes for every
//! caller. Check the CPU first, as below, and read the `# Safety` section of each attribute
//! before making a wrapper `pub`.
//!
//! ```
//! # #[cfg(target_arch = "x86_64")] {
//! use morvith_derive::unsafe_target_feature;
//!
//! // Compiled with avx2 enabled: the loop may use 256-bit registers.
//! #[unsafe_target_feature("avx2")]
//! fn dot(a: &[f32], b: &[f32]) -> f32 {
//!     a.iter().zip(b).map(|(x, y)| x * y).sum()
//! }
//!
//! if is_x86_feature_detected!("avx2") {
//!     assert_eq!(dot(&[1.0, 2.0], &[3.0, 4.0]), 11.0);
//! }
//! # }
//! ```
//!
//! Every mistake in a macro's input is a compile error at the offending token. To see what the
//! macros make of a whole file, the repository's `morvith-expand` tool prints the expansion.
//!
//! # Building
//!
//! The expansion is done by a C++17 engine that `build.rs` compiles with the system C++
//! compiler, so building the crate needs cargo (Rust 1.63 or later) and a C++17 compiler (g++ 8,
//! clang++ 7 or later), and nothing else. The compiler is found as cc-based crates find a host
//! compiler: `CXX_<host triple>` (for example `CXX_x86_64-unknown-linux-gnu` or
//! `CXX_x86_64_unknown_linux_gnu`), then `HOST_CXX`, then `CXX`, else `c++`; its flags come from
//! `CXXFLAGS` and the archiver from `AR` (else `ar`) by the same lookup. The macros run inside
//! the compiler, on the host: when cross-compiling, name the host's compiler with `HOST_CXX` (a
//! compiler for another architecture than the host's is refused with a message saying so).
//!
//! The engine is compiled at the optimisation level of the profile cargo builds the macro with,
//! as for any C code a build script compiles: `-O0` in cargo's default profiles, which build
//! macros unoptimised. A crate that expands the macros over much code may build them optimised:
//!
//! ```toml
//! [profile.dev.build-override]
//! opt-level = 3
//! ```
//!
//! # Limits of the input
//!
//! The engine reads at most 256 nested syntax levels in one macro call, and past that gives the
//! compile error `nesting too deep` at the token where the limit was reached (never a crash of
//! the compiler). It counts levels the way its reader nests: each nested module or item, each
//! type inside a type, each bound, pattern and `use` group is one level. So nested modules,
//! `Vec<Vec<..>>` or `((..))` reach the limit after about 255 levels, but
//! `&dyn Fn(&dyn Fn(..))` costs three levels per `&dyn Fn(` (the reference, the trait object's
//! bound, the argument's type) and reaches it after about 84. Levels add up from the annotated
//! item down (a type 200 levels deep in a module nested 100 deep is too deep). Function bodies
//! are not read, so nothing inside them counts.

mod bridge;
mod wire;

use proc_macro::TokenStream;

/// Compiles a function, every function of an impl block, or every function of a module with the
/// target features of its one string literal enabled, behind safe `#[inline(always)]` wrappers.
///
/// The literal is what `#[target_feature(enable = "...")]` takes: one feature (`"avx2"`) or
/// several joined by `,` (`"avx2,fma"`).
///
/// # On a function
///
/// ```
/// # #[cfg(target_arch = "x86_64")] {
/// use morvith_derive::unsafe_target_feature;
///
/// /// Adds `step` to every element.
/// #[unsafe_target_feature("avx2")]
/// pub fn add_all(values: &mut [u32], mut step: u32) {
///     for v in values {
///         *v += step;
///         step += 1;
///     }
/// }
///
/// let mut values = [1, 2, 3];
/// if is_x86_feature_detected!("avx2") {
///     add_all(&mut values, 10);
///     assert_eq!(values, [11, 13, 15]);
/// }
/// # }
/// ```
///
/// expands to a wrapper with the same signature (less the argument patterns' `mut`) around an
/// inner `unsafe fn` that holds the body:
///
/// ```text
/// #[inline(always)]
/// /// Adds `step` to every element.
/// pub fn add_all(values: &mut [u32], step: u32) {
///     #[target_feature(enable = "avx2")]
///     unsafe fn _impl_add_all(values: &mut [u32], mut step: u32) {
///         for v in values {
///             *v += step;
///             step += 1;
///         }
///     }
///     unsafe { _impl_add_all(values, step) }
/// }
/// ```
///
/// The wrapper is inlined into its caller, so a call costs what a call of the inner function
/// costs. Doc comments, `cfg`, `allow`, `deny` and `rustfmt::skip` stay on the wrapper;
/// `#[inline]` and `#[inline(always)]` become `#[inline]` on the inner function. Arguments must
/// be plain names or `_`, because the wrapper forwards each by name. An `unsafe fn` is not
/// wrapped: it only gains `#[target_feature(enable = "...")]`, and an `#[inline(always)]` on it
/// becomes `#[inline]` (rustc refuses the two together). Forms that cannot be wrapped
/// (`const fn`, `async fn`, `extern "C" fn`, argument patterns such as `(a, b): (u8, u8)`,
/// attributes that could change the wrapper's meaning such as `#[must_use]`) are compile errors.
///
/// # On an impl block
///
/// ```
/// # #[cfg(target_arch = "x86_64")] {
/// use morvith_derive::unsafe_target_feature;
///
/// pub struct Samples(pub Vec<f32>);
///
/// #[unsafe_target_feature("avx2")]
/// impl Samples {
///     pub fn scale(&mut self, factor: f32) {
///         for v in &mut self.0 {
///             *v *= factor;
///         }
///     }
/// }
///
/// let mut samples = Samples(vec![1.0, 2.0]);
/// if is_x86_feature_detected!("avx2") {
///     samples.scale(0.5);
///     assert_eq!(samples.0, [0.5, 1.0]);
/// }
/// # }
/// ```
///
/// Each method with a body becomes a wrapper whose body declares a companion trait (with the
/// block's generics), implements it for the self type with the feature enabled, and calls it:
///
/// ```text
/// impl Samples {
///     #[inline(always)]
///     pub fn scale(&mut self, factor: f32) {
///         #[allow(non_camel_case_types)]
///         trait __Impl_scale__ {
///             unsafe fn _impl_scale(&mut self, factor: f32);
///         }
///         impl __Impl_scale__ for Samples {
///             #[target_feature(enable = "avx2")]
///             unsafe fn _impl_scale(&mut self, factor: f32) {
///                 for v in &mut self.0 {
///                     *v *= factor;
///                 }
///             }
///         }
///         unsafe { <Self as __Impl_scale__>::_impl_scale(self, factor) }
///     }
/// }
/// ```
///
/// Constants, types, macro invocations and methods without a body pass through unchanged.
/// `unsafe impl`, `default impl` and `default fn` are compile errors.
///
/// A method means inside the companion trait what it means in the block:
///
/// - In a trait impl, the implemented trait stays in scope for the body's method calls and
///   `Self::` paths (`self.0.fmt(f)` in `impl fmt::Debug`): a trait reached by a path of several
///   segments is imported at the head of the wrapper's body (`use fmt::Debug as _;`).
/// - `Self::Item`, `Self::Output`, `Self::Error` and the other associated types of the
///   implemented trait name the same types in the signature and the body: the companion trait
///   declares them and its implementation defines them as the block does. An associated type of
///   a supertrait that the block does not define (`Self::Item` in `impl DoubleEndedIterator`) is
///   found where a method names it: in its signature, or in its body as `Self::Name::...`.
/// - `Self` inside another type of a signature (`-> Option<Self>`, `(Self, Self)`,
///   `&[Block<Self>]`) is written as the self type in the companion trait's declaration, where
///   `Self` would be unsized and implement nothing. `Self`, `&Self` and `&mut Self` alone keep
///   their form.
///
/// What does not carry over into the companion trait, rustc reports at the user's tokens:
///
/// - Return-position `impl Trait` in a method (`fn iter(&self) -> impl Iterator<Item = u8> + '_`):
///   a trait method cannot return `impl Trait` before Rust 1.75 (E0562), and from 1.75 the
///   pre-2024 capture rules still differ between the wrapper and the companion trait (E0700).
///   Keep such a method in a block without the attribute, or return a named type.
/// - In edition 2015, a trait path of several segments whose first segment is a name imported
///   in a nested module or block (`use std::fmt; impl fmt::Debug for X`): the `use` that brings
///   the trait into scope is read from the crate root there. Write the path from the crate root
///   or from an extern crate (`std::fmt::Debug`), or import the trait itself.
/// - The signature of a method of an impl whose self type names a lifetime by elision or holds
///   a trait object (`impl Foo<'_>`, `impl Tr for &S`, `impl dyn Tr`) keeps `Self` inside other
///   types (`-> Option<Self>`), which the companion trait may refuse: name the lifetime
///   (`impl<'a> Foo<'a>`).
/// - An associated type of a supertrait, when the block does not define it and a method names
///   it only in its body in another form than `Self::Name::...` (`let x: Self::Item`), or when
///   the implemented trait's path names a lifetime by elision (`impl Add<&V> for V`) or a
///   parameter of the impl (`impl<T> Tr<T> for S`): write `<Self as Supertrait>::Name`.
/// - Generic associated types (`type Item<'a> = &'a T;`) are not carried into the companion
///   trait.
///
/// # On a module
///
/// ```
/// # #[cfg(target_arch = "x86_64")] {
/// use morvith_derive::unsafe_target_feature;
///
/// #[unsafe_target_feature("avx2,fma")]
/// mod fast {
///     use std::arch::x86_64::*;
///
///     pub const LANES: usize = 8;
///
///     /// `a * b + c` in eight lanes.
///     pub fn mul_add(a: [f32; 8], b: [f32; 8], c: [f32; 8]) -> [f32; 8] {
///         let mut out = [0.0; 8];
///         unsafe {
///             let (a, b) = (_mm256_loadu_ps(&a[0]), _mm256_loadu_ps(&b[0]));
///             let c = _mm256_loadu_ps(&c[0]);
///             _mm256_storeu_ps(&mut out[0], _mm256_fmadd_ps(a, b, c));
///         }
///         out
///     }
///
///     /// Reads the first lane; the caller also promises that `p` can be read.
///     pub unsafe fn first(p: *const f32) -> f32 {
///         *p
///     }
/// }
///
/// if is_x86_feature_detected!("avx2") && is_x86_feature_detected!("fma") {
///     assert_eq!(fast::mul_add([2.0; 8], [3.0; 8], [1.0; 8]), [7.0; 8]);
///     assert_eq!(unsafe { fast::first(&1.5) }, 1.5);
/// }
/// # }
/// ```
///
/// Every function and impl block of the module and of its nested modules is transformed as
/// above; other items pass through unchanged:
///
/// ```text
/// mod fast {
///     use std::arch::x86_64::*;
///
///     pub const LANES: usize = 8;
///
///     #[inline(always)]
///     /// `a * b + c` in eight lanes.
///     pub fn mul_add(a: [f32; 8], b: [f32; 8], c: [f32; 8]) -> [f32; 8] {
///         #[target_feature(enable = "avx2,fma")]
///         unsafe fn _impl_mul_add(a: [f32; 8], b: [f32; 8], c: [f32; 8]) -> [f32; 8] {
///             let mut out = [0.0; 8];
///             unsafe { /* ... */ }
///             out
///         }
///         unsafe { _impl_mul_add(a, b, c) }
///     }
///
///     #[target_feature(enable = "avx2,fma")]
///     /// Reads the first lane; the caller also promises that `p` can be read.
///     pub unsafe fn first(p: *const f32) -> f32 {
///         *p
///     }
/// }
/// ```
///
/// # Tests
///
/// A `#[test]` function under the attribute is gated on the features being enabled at compile
/// time, because a test runner cannot check the CPU before calling it:
///
/// ```text
/// #[unsafe_target_feature("avx2")]
/// #[test]
/// fn adds() { /* ... */ }
///
/// // becomes
/// #[inline(always)]
/// #[cfg(target_feature = "avx2")]
/// #[test]
/// fn adds() {
///     #[target_feature(enable = "avx2")]
///     unsafe fn _impl_adds() { /* ... */ }
///     unsafe { _impl_adds() }
/// }
/// ```
///
/// Such a test runs under `RUSTFLAGS="-C target-feature=+avx2"` (or `-C target-cpu=native` on a
/// CPU that has it) and is left out otherwise; `sse2` is enabled on every x86_64 target by
/// default. Under several features (`"avx2,fma"`) the gate is
/// `#[cfg(all(target_feature = "avx2", target_feature = "fma"))]`. To test on whatever CPU runs the tests, write a plain `#[test]` that checks with
/// `is_x86_feature_detected!` and calls the wrapper.
///
/// # Safety
///
/// The attribute turns code that needs the features into functions that are safe to call. The
/// promise that makes those calls sound, "this CPU has the features", is made once, by the
/// programmer who writes the attribute, for every caller of every wrapper. Calling a wrapper on
/// a CPU without the features is undefined behaviour (typically an illegal-instruction crash,
/// possibly wrong results).
///
/// - Keep wrappers private, or `pub(crate)`, and call them only after a check such as
///   `is_x86_feature_detected!`, from a function that chooses the copy at run time (see
///   [`unsafe_target_feature_specialize`]), or in a build that enables the features for the
///   whole program (`-C target-feature=...`).
/// - A `pub` wrapper in a library is a safe public function that is only sound on such CPUs. If
///   one is exported anyway, its documentation must state the requirement, and the library
///   takes on the duty of never letting it be reached otherwise; an `unsafe fn` under the
///   attribute (which stays `unsafe` to call) states it in its type instead.
/// - The body of a wrapped function becomes the body of an `unsafe fn`. In edition 2021 that
///   means unsafe operations in it (pointer reads, calls of `unsafe` intrinsics) compile without
///   an `unsafe` block, so the compiler no longer points at them. Add
///   `#![deny(unsafe_op_in_unsafe_fn)]` at your crate root to have every unsafe operation in
///   those bodies need its own `unsafe` block, as it would in a plain function (edition 2024
///   warns about them by default). The generated code sets no lint level of its own on your
///   code, so your crate's settings apply to the bodies:
///
/// ```compile_fail
/// #![deny(unsafe_op_in_unsafe_fn)]
/// # #[cfg(not(target_arch = "x86_64"))]
/// # compile_error!("an x86_64 example");
/// use morvith_derive::unsafe_target_feature;
///
/// #[unsafe_target_feature("sse2")]
/// fn first(values: &[u8]) -> u8 {
///     *values.as_ptr() // error: dereference of raw pointer is unsafe and requires unsafe block
/// }
/// # fn main() {}
/// ```
///
/// With the lint denied, the same read compiles inside `unsafe { ... }`, and on every supported
/// Rust version that block counts as needed (without the lint, Rust before 1.65 reports it as an
/// unnecessary `unsafe` block inside an `unsafe fn`).
#[proc_macro_attribute]
pub fn unsafe_target_feature(args: TokenStream, item: TokenStream) -> TokenStream {
    bridge::call_engine(bridge::Macro::UnsafeTargetFeature, args, item)
}

/// Replaces a module by one transformed copy per argument, each compiled with its own target
/// features, so one source serves every instruction set and the program picks a copy at run time.
///
/// Each argument is a string literal of features (`"avx2,fma"`; spaces around the commas are
/// allowed and removed), or `conditional("features", condition)` for a copy that exists only
/// where `#[cfg(condition)]` holds.
///
/// ```
/// # #[cfg(target_arch = "x86_64")] {
/// use morvith_derive::unsafe_target_feature_specialize;
///
/// #[unsafe_target_feature_specialize("sse2", "avx2, fma", conditional("sse4.1", unix))]
/// mod kernel {
///     #[for_target_feature("sse2")]
///     pub const LANES: usize = 4;
///     #[for_target_feature("avx2")]
///     pub const LANES: usize = 8;
///     #[for_target_feature("sse4.1")]
///     pub const LANES: usize = 4;
///
///     pub fn sum(values: &[f32]) -> f32 {
///         values.iter().sum()
///     }
/// }
///
/// assert_eq!(kernel_sse2::LANES, 4);
/// assert_eq!(kernel_avx2_fma::LANES, 8);
/// assert_eq!(kernel_sse2::sum(&[1.0, 2.0]), 3.0); // sse2: part of every x86_64 CPU
/// # }
/// ```
///
/// expands to three copies, in the order of the arguments, each transformed as by
/// [`unsafe_target_feature`] with its own features:
///
/// ```text
/// mod kernel_sse2 {
///     pub const LANES: usize = 4;
///     #[inline(always)]
///     pub fn sum(values: &[f32]) -> f32 {
///         #[target_feature(enable = "sse2")]
///         unsafe fn _impl_sum(values: &[f32]) -> f32 {
///             values.iter().sum()
///         }
///         unsafe { _impl_sum(values) }
///     }
/// }
/// mod kernel_avx2_fma {
///     pub const LANES: usize = 8;
///     // `sum` as above, with #[target_feature(enable = "avx2,fma")]
/// }
/// #[cfg(unix)]
/// mod kernel_sse4_1 {
///     pub const LANES: usize = 4;
///     // `sum` as above, with #[target_feature(enable = "sse4.1")]
/// }
/// ```
///
/// # Copy names
///
/// A copy is named by the module's name, `_`, and its features joined by `_`, with every `.`
/// and `-` of a feature turned into `_`: `"avx2, fma"` gives `kernel_avx2_fma`, `"sse4.1"` gives
/// `kernel_sse4_1`, `"bulk-memory"` gives `kernel_bulk_memory`. The features themselves keep
/// their text (`#[target_feature(enable = "sse4.1")]`). A feature holding any other character
/// that cannot be part of a name is a compile error at its literal; the other copies are still
/// made. Two arguments that give the same name make two modules of that name, which rustc
/// reports. With no arguments there is no copy: the module disappears.
///
/// A `conditional("features", condition)` copy carries `#[cfg(condition)]` after the module's
/// own attributes; the condition is any `cfg` predicate (`unix`, `target_os = "linux"`,
/// `all(unix, not(miri))`).
///
/// # Choosing items per copy: `#[for_target_feature("...")]`
///
/// On a direct item of the specialized module, `#[for_target_feature("fma")]` keeps the item only
/// in the copies whose features include `fma`, and is removed there. Its one string literal is a
/// single feature, compared with each of the copy's features as a whole text:
///
/// - `"avx2,fma"` names no feature of any copy, so an item marked with it is in no copy; write
///   one `#[for_target_feature]` per feature instead: an item with several stays only in the
///   copies that have every one of them.
/// - Features one feature implies are not considered: an item marked `"sse2"` is not in an
///   `"avx2"` copy.
/// - An item that matches no copy is in none of them, without an error.
/// - Only the direct items of the specialized module are chosen. Nested modules are transformed
///   in every copy without the selection, and `for_target_feature` anywhere else is a compile
///   error (on a function) or an unknown attribute to rustc.
///
/// # Runtime dispatch
///
/// The copies' functions are safe wrappers, sound only on a CPU with their features (see the
/// `# Safety` section). The usual entry point checks the CPU once and calls the best copy. On
/// the crate's minimum Rust an atomic holds the choice (`std::sync::OnceLock` needs Rust 1.70);
/// `is_x86_feature_detected!` caches the CPU's answers too, so a call costs a load and a branch:
///
/// ```
/// # #[cfg(target_arch = "x86_64")] {
/// use morvith_derive::unsafe_target_feature_specialize;
/// use std::sync::atomic::{AtomicUsize, Ordering};
///
/// #[unsafe_target_feature_specialize("sse2", "avx2")]
/// mod kernel {
///     /// Wrapping sum; each copy's loop is vectorized with its own instructions.
///     pub fn sum(values: &[u32]) -> u32 {
///         values.iter().fold(0, |a, &b| a.wrapping_add(b))
///     }
/// }
///
/// /// The wrapping sum of `values`, on the best instruction set of this CPU.
/// pub fn sum(values: &[u32]) -> u32 {
///     const UNKNOWN: usize = 0;
///     const SSE2: usize = 1;
///     const AVX2: usize = 2;
///     // Threads that race on the first call all store the same answer.
///     static CHOICE: AtomicUsize = AtomicUsize::new(UNKNOWN);
///     let mut choice = CHOICE.load(Ordering::Relaxed);
///     if choice == UNKNOWN {
///         choice = if is_x86_feature_detected!("avx2") { AVX2 } else { SSE2 };
///         CHOICE.store(choice, Ordering::Relaxed);
///     }
///     match choice {
///         AVX2 => kernel_avx2::sum(values),
///         // Every x86_64 CPU has sse2.
///         _ => kernel_sse2::sum(values),
///     }
/// }
///
/// let values: Vec<u32> = (1..=100).collect();
/// assert_eq!(sum(&values), 5050);
/// # }
/// ```
///
/// Keep the copies private (`mod kernel`, not `pub mod kernel`) and export the dispatching
/// function: it is the one place where the promise is checked.
///
/// # Safety
///
/// Every function of every copy is a wrapper made by [`unsafe_target_feature`] and carries the
/// same contract: it is only sound to call on a CPU that has its copy's features, and the
/// programmer who writes the attribute makes that promise for all its callers. A `pub` copy
/// exports safe functions that are unsound on other CPUs; keep the copies private behind a
/// function that checks, as above, or document the requirement. The bodies are bodies of
/// `unsafe fn`s: `#![deny(unsafe_op_in_unsafe_fn)]` makes their unsafe operations need
/// `unsafe` blocks again.
#[proc_macro_attribute]
pub fn unsafe_target_feature_specialize(args: TokenStream, item: TokenStream) -> TokenStream {
    bridge::call_engine(bridge::Macro::UnsafeTargetFeatureSpecialize, args, item)
}

/// One safe function that calls the best of several copies of a function for the CPU it runs on.
///
/// ```
/// # #[cfg(target_arch = "x86_64")] {
/// use morvith_derive::unsafe_target_feature_specialize;
///
/// // The copies `kernel_avx2_fma` and `kernel_sse4_1`, each compiled with its features.
/// #[unsafe_target_feature_specialize("avx2,fma", "sse4.1")]
/// mod kernel {
///     pub fn dot(a: &[f32], b: &[f32]) -> f32 {
///         a.iter().zip(b).map(|(x, y)| x * y).sum()
///     }
/// }
///
/// mod scalar {
///     pub fn dot(a: &[f32], b: &[f32]) -> f32 {
///         a.iter().zip(b).map(|(x, y)| x * y).sum()
///     }
/// }
///
/// morvith_derive::dispatch! {
///     /// Dot product on the best instruction set of this CPU.
///     pub fn dot(a: &[f32], b: &[f32]) -> f32 {
///         "avx2,fma" => kernel_avx2_fma::dot,
///         #[cfg(unix)]
///         "sse4.1" => kernel_sse4_1::dot,
///         _ => scalar::dot,
///     }
/// }
///
/// assert_eq!(dot(&[1.0, 2.0], &[3.0, 4.0]), 11.0);
/// # }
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
/// Which names a detection macro accepts is taken from the standard library of the Rust that
/// generated the engine's tables. An older standard library may not know a newer name
/// (`is_aarch64_feature_detected!("sve2p1")`), and one the macro marks unstable (`"amx-tile"` on
/// x86) needs its feature gate; rustc reports either at the arm's literal.
///
/// # Safety argument
///
/// The generated function is safe because it calls an arm only after checking exactly that arm's
/// features. That holds when each arm's path is a function compiled for at most those features:
/// the safe wrapper of a copy made with the same feature text (`"avx2,fma"` with the copy
/// `kernel_avx2_fma` of `#[unsafe_target_feature_specialize("avx2,fma")]`, or with
/// `#[unsafe_target_feature("avx2,fma")]`), or a function that needs less; the `_` arm, called
/// with no check, needs no feature beyond those of the build. The arms are called without an
/// `unsafe` block, so a path naming an `unsafe fn` does not compile. `morvith-expand --check`
/// warns where an arm's path names a copy of a specialized module of the same file that was made
/// for other features.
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
    bridge::call_engine(bridge::Macro::Dispatch, TokenStream::new(), input)
}
