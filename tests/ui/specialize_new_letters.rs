// A module name is the compiler's identifier, whatever Unicode version the engine knows (U+1E4D0
// is an identifier character since Unicode 15): its copies carry it, and nothing is reported.
#![allow(uncommon_codepoints)]
use morvith_derive::unsafe_target_feature_specialize;

#[unsafe_target_feature_specialize("sse2", "sse4.1")]
pub mod m𞓐 {
    pub fn f() -> u32 {
        1
    }
}

pub fn uses_new_letter() -> u32 {
    m𞓐_sse2::f() + m𞓐_sse4_1::f()
}
