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
/// An `#[inline(always)]` on an `unsafe fn` becomes `#[inline]` also among the attributes
/// of a `cfg_attr` (`#[cfg_attr(feature = "x", inline(always))]` becomes
/// `#[cfg_attr(feature = "x", inline)]`). The inner function of a name that starts with `_` drops
/// the underscores (`_set1` gives `_impl_set1`), so `non_snake_case` never fires at it. A receiver
/// with an explicit type (`self: Box<Self>`, `self: &'a GenericArray<T, N>`) is refused: the
/// companion trait's declaration would have to repeat the type with `Self` in it; write `&self`,
/// `&mut self` or `self`, or keep the method in a block without the attribute.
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
///   The same holds in the bounds and the where clause of the method's generics
///   (`X: Parse<Self>`, `where G: FnMut(A, Self::Item) -> A`).
/// - In an array length or a `{ .. }` const argument of a signature (`-> [u8; Self::LANES]`) of a
///   block without generic parameters, `Self` is written as the self type (`<S>::LANES`), which a
///   const expression may name.
/// - An associated type defined under `#[cfg]` or `#[cfg_attr]` (or defined twice, under exclusive
///   `#[cfg]`s) keeps its attributes in the companion trait, and a signature names it as
///   `<SelfType as Trait>::Name`, which resolves to the live definition.
/// - Each companion trait carries the associated types its method names (in its signature and
///   body, and through their definitions); a method whose body calls a macro carries them all.
///   `Self` inside an item nested in a body (a `fn`, `impl`, `struct`, ...) is that item's own.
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
/// - An associated type of a supertrait, when the block does not define it and a method names it
///   only in its body in another form than `Self::Name::...` (`let x: Self::Item`), or when the
///   implemented trait's path names a lifetime by elision (`impl Add<&V> for V`) or a parameter of
///   the impl (`impl<T> Tr<T> for S`): write `<Self as Supertrait>::Name` in the body, and the type
///   itself in a signature's types, bounds and where clause, where the companion trait's `Self`
///   implements no trait.
/// - Generic associated types (`type Item<'a> = &'a T;`) are not carried into the companion trait.
/// - A method's where clause that holds only through bounds the self type implies
///   (`impl<'a, K, Q: ?Sized> KeyOrRef<'a, K, Q> { fn into_owned(self) -> K where K: From<&'a Q> }`,
///   where `&'a Q` needs `Q: 'a`, which the block takes from the fields of `KeyOrRef`): the companion
///   trait has no self type to imply them (E0309), and which bounds a type's fields imply cannot be
///   read from the block. Write the bound in the block's where clause (`where Q: 'a`).
/// - `Self` in an array length or const argument of a signature in a block with generic parameters
///   stays `Self`, which rustc refuses in a const expression of the companion trait, as it refuses
///   the block's own generic parameters there in hand-written code.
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
///
/// # Entry points: `dispatch(fallback = path)`, features written once
///
/// ```text
/// #[unsafe_target_feature_specialize("avx2,fma", "sse4.1", conditional("avx512f", unix), dispatch(fallback = scalar))]
/// pub mod kernel {
///     pub fn dot(a: &[f32], b: &[f32]) -> f32 { /* intrinsics */ }
///     pub fn sum(a: &[f32]) -> f32 { /* intrinsics */ }
/// }
/// mod scalar {
///     pub fn dot(a: &[f32], b: &[f32]) -> f32 { /* plain code */ }
///     pub fn sum(a: &[f32]) -> f32 { /* plain code */ }
/// }
/// ```
///
/// makes the copies exactly as without `dispatch(...)` (`kernel_avx2_fma`, `kernel_sse4_1`,
/// `kernel_avx512f` under `#[cfg(unix)]`), and beside them a module with the annotated module's
/// name, visibility, `#[cfg]`s and docs. It holds the module's `use` items (unused ones allowed) and,
/// per name of a non-private free function, one safe chooser with that function's attributes (less
/// `for_target_feature`), docs, visibility, generics and where clause: `kernel::dot` calls
/// `kernel_avx2_fma::dot`, `kernel_sse4_1::dot`, `kernel_avx512f::dot` (on unix) by the rules of
/// `dispatch!` below, arms in argument order, then `scalar::dot`. The fallback path is read as
/// written beside the annotated module (`scalar` is its sibling, `self::x`, `super::x`, `crate::x`
/// and `::x` mean what they mean there); its function of the same name is called with no check.
///
/// - Each chooser calls only copies made from this module for the features it checks, so no arm
///   can name a copy made for other features.
/// - A function that only some copies keep (`for_target_feature`) gets arms for those copies only;
///   two functions of one name kept by different copies get one chooser, with the first one's
///   signature and attributes.
/// - Private functions, `unsafe fn`s, `#[test]` functions and the items of impl blocks get no
///   chooser.
/// - The chooser's signature is the function's as written, placed in the new module, so an entry
///   point works for functions whose signatures name only types from outside the module (through
///   its `use` items or paths, as `&[f32]`, `super::Lanes`, `Vec<T>`). A signature naming a type
///   defined in the module (`pub struct Lanes; pub fn widen(x: u32) -> Lanes`) does not resolve
///   there: rustc reports ``cannot find type `Lanes` in this scope`` at the type in the signature;
///   move the type out of the module. A fallback module without the function gives
///   ``cannot find function `widen` in module `super::scalar` `` at the function's name.
/// - Refused, each with a compile error at its token: `dispatch` twice, `dispatch` without
///   `(fallback = path)`, and anything else inside it (another name, a path with generic
///   arguments, more tokens after the path).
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
/// - `"avx2" => unsafe path` calls an `unsafe fn` (in an `unsafe` block, after the check). Writing
///   `unsafe` is the promise that the function needs at most the arm's features and has no other
///   safety precondition: an `unsafe fn f(p: *const f32)` is no such function, and calling it from a
///   safe function is unsound. On the `_` arm (`_ => unsafe path`) the promise is that the function
///   needs no feature beyond those of the build.
/// - `"x86-64-v2"`, `"x86-64-v3"` and `"x86-64-v4"` stand for the features the compiling rustc's
///   `-C target-cpu=x86-64-vN` enables beyond x86-64 (build.rs asks that rustc, `$RUSTC --print cfg`,
///   when it builds the engine), so each is what that rustc can enable: Rust 1.63 cannot enable
///   `cmpxchg16b`, `movbe` or `f16c`, so its `x86-64-v3` checks a subset of the level, which is
///   sound. Levels are read the same way in specialize arguments (the copy `k_x86_64_v3` is made for
///   the level's features, so `for_target_feature("avx2")` keeps an item in it) and in
///   `unsafe_target_feature("x86-64-v3")` (the `target_feature` attribute gets the features). When
///   rustc cannot answer (no x86_64 target known), a level is an unknown name.
/// - An arm whose features are all enabled at compile time (`-C target-feature`, `-C target-cpu`)
///   is called with no check, and every arm after it is compiled out: the choice is made with
///   `#[cfg]`, not `cfg!`, so a path to a copy that exists only on another architecture, or under an
///   arm `#[cfg]` that is false, is never resolved there. An arm compiled out only because an
///   earlier one is taken at compile time is still referenced (`if false { return path(args); }`,
///   removed by the compiler), so its function and the `_` arm's count as used: neither form adds a
///   `dead_code` warning that a hand-written chooser would not have (on a default x86_64 build,
///   where `"sse2"` is always enabled, with `-C target-cpu=native`, and with
///   `-C target-feature=+avx2,+fma`; `#![deny(warnings)]` and `cargo clippy -- -D warnings` pass).
///   A copy's function that nothing calls, not even a chooser, draws `dead_code` at its own name,
///   as a hand-written copy would.
/// - Each arm's guard names that arm's features once (the later arms nest inside the `#[cfg]` of
///   those before them), so the output and the expansion's work grow linearly with the arms. Otherwise the arm is checked at run time with
///   `is_x86_feature_detected!` on x86 and x86_64, and `is_aarch64_feature_detected!` on aarch64,
///   when that macro knows every feature of the arm (on x86 it refuses `crt-static`, `lahfsahf`,
///   `prfchw` and `x87`), and at compile time only everywhere else. A name only the detection macro
///   knows (`pmull` on aarch64) is never taken at compile time.
/// - Detection runs once per chooser, on its first call, in an out-of-line `#[cold]` function;
///   its answer (the first arm detected, or none) is cached in an atomic, and every call loads it
///   and branches to that arm: an atomic load and a compare per arm, as cheap as a call through a
///   cached function pointer (doc/PERFORMANCE.md). The cache is one `static` per chooser, so it works
///   for generic functions too.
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
/// The generated function calls an arm only after checking that arm's features,
/// at compile time or with the standard library's detection (the cached choice is an arm whose
/// features were detected), so the call is sound when the arm's
/// path is a function compiled for at most those features: the wrapper of a copy made with the same
/// feature text (`"avx2,fma" => kernel_avx2_fma::dot`), or of a copy made for fewer or implied
/// features (`"avx2,fma" => kernel_avx2::dot`, `"sse4.1" => kernel_sse2::dot`: a CPU with `sse4.1`
/// has `sse2`), or any function that needs less; the `_` arm, called with no check, must need no
/// feature beyond those of the build. What `dispatch!` checks is what it can see in a path: a module
/// segment names a copy when the longest run of its trailing `_`-separated pieces reads as target
/// feature names (or levels) of the arm's architecture family, spelled as copy names spell them
/// (`sse4_1` is `sse4.1`; `blur_crc` names no copy on x86, where `crc` is no feature, but names one
/// on aarch64). An arm whose path goes through such a module, made for a feature the arm does not
/// check itself or through a feature implying it, is a compile error at that segment
/// (`"sse2" => kernel_avx2::dot`, also `"avx2" => kernel_avx2_fma::dot`). Everything else stays the
/// user's promise: a path whose modules name no copy, the function a copy's module holds, what an
/// `unsafe` arm calls, and the `_` arm. Arms without `unsafe` are called without an `unsafe` block,
/// so naming an `unsafe fn` there does not compile. `morvith-expand --check` also knows the same
/// file's specialized modules by name: it warns where a `_` arm's path names one of their copies, or
/// an arm's path names a copy whose features the arm does not check; an arm checking a superset is
/// not warned about.
///
/// # Errors
///
/// Refused, each with a compile error at its token: no `_` arm or a `_` arm before the last, a `_`
/// arm with attributes, an arm attribute other than `#[cfg(...)]`, an empty feature text or an empty
/// piece (`"avx2,,fma"`), a suffixed literal (`"sse2"x`), a feature name that neither the current
/// rustc nor Rust 1.63 accepts in `target_feature` or in its detection macro for any of x86_64,
/// aarch64, arm, riscv64, powerpc64, wasm32 and loongarch64 (`"sse4_1"`; `"tme"` and `"pmull"` on
/// aarch64 are accepted, and only `target_feature` names make copies), a path through a copy made
/// for features the arm does not check, `const`, `async`, `unsafe` or `extern` on the function, and
/// argument patterns other than a name or `_`. The feature lists come from
/// `rustc --print target-features`, `rustc --print cfg -C target-feature=+NAME` (the minimum Rust's
/// names, and what each name implies) and the standard library's detection sources of both Rusts
/// (Debian's `rust-src` package for 1.63): `python3 gen/gen_target_features.py --verify` regenerates
/// `engine/features/target_features.inc` and checks the x86 list by compiling a call of
/// `is_x86_feature_detected!` per name.
///
/// # Limits
///
/// - A hand-written module whose name ends in `_` and feature names of the arm's family reads as a
///   copy (`dsp_crc` for an arm checking `neon`, as riscv's one-letter names make `dsp_c` for an arm
///   checking `v`): the arm must then check those features, or the module take another name.
#[proc_macro]
pub fn dispatch(input: TokenStream) -> TokenStream {
    bridge::call_engine(bridge::Macro::Dispatch, TokenStream::new(), input)
}
