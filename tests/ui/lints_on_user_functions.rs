//! The wrappers are the user's functions: rustc lints them where the user wrote them.
#![warn(missing_docs)]
use morvith_derive::unsafe_target_feature;

#[unsafe_target_feature("sse2")]
fn never_called() {}

/// Documented.
pub struct Lanes;

#[unsafe_target_feature("sse2")]
impl Lanes {
    /// Documented.
    pub fn documented(&self) {}

    pub fn undocumented(&self) {}
}

/// Documented.
#[unsafe_target_feature("sse2")]
pub fn used_and_documented() {}
