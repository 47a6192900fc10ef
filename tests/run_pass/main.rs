//! Programs that call functions written under the crate's attributes. One module per area; a new
//! case is a `#[test]` in the module of its area, or a new module file listed here. The area
//! modules use x86 features; each architecture's own features have a module of their own
//! (`aarch64`, `wasm32`), and `choices` checks what `dispatch!` picks on every target.

mod aarch64;
mod choices;
mod dispatch;
mod dispatch_arms;
mod family;
mod functions;
mod impls;
mod macro_fragments;
mod modules;
mod passthrough;
mod real_code;
mod specialize;
mod trait_impls;
mod wasm32;

/// Whether this CPU may run the `"sse2"` wrappers that the x86 modules call without a check:
/// every x86_64 target enables SSE2, the 32-bit x86 target does not, so there the CPU is asked.
#[cfg(any(target_arch = "x86", target_arch = "x86_64"))]
fn has_sse2() -> bool {
    is_x86_feature_detected!("sse2")
}
