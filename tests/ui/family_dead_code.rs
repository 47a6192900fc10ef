// Functions nothing calls draw `dead_code` as hand-written ones would: a helper no chooser calls,
// once per copy at its name; a chooser nothing calls, at its name, its copies and fallback being
// used by it.
#![warn(dead_code)]
use morvith_derive::unsafe_target_feature_specialize;

#[unsafe_target_feature_specialize("avx2", "sse4.1", dispatch(fallback = scalar))]
mod kernel {
    pub fn used() -> u32 {
        1
    }

    pub fn never_called() -> u32 {
        2
    }

    fn helper() {}
}

mod scalar {
    pub fn used() -> u32 {
        0
    }
    pub fn never_called() -> u32 {
        0
    }
}

pub fn entry() -> u32 {
    kernel::used()
}
