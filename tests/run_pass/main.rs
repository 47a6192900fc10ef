//! Programs that call functions written under the crate's attributes. One module per area; a new
//! case is a `#[test]` in the module of its area, or a new module file listed here.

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
