// The family form's argument, each use reporting its first error; and what rustc says of an entry
// point whose signature names a type of the module, or whose fallback lacks the function.
use morvith_derive::unsafe_target_feature_specialize;

#[unsafe_target_feature_specialize("avx2", dispatch(fallback = a), dispatch(fallback = b))]
pub mod twice {}

#[unsafe_target_feature_specialize("avx2", dispatch)]
pub mod no_parentheses {}

#[unsafe_target_feature_specialize("avx2", dispatch())]
pub mod no_fallback {}

#[unsafe_target_feature_specialize("avx2", dispatch(fallback))]
pub mod no_path {}

#[unsafe_target_feature_specialize("avx2", dispatch(fallback = scalar, inline))]
pub mod more_inside {}

#[unsafe_target_feature_specialize("avx2", dispatch(fallback = scalar::<u8>))]
pub mod path_arguments {}

#[unsafe_target_feature_specialize("avx2", dispatch(default = scalar))]
pub mod other_name {}

#[unsafe_target_feature_specialize("avx2", dispatch(fallback = scalar))]
pub mod own_type {
    pub struct Lanes(pub u32);

    pub fn widen(x: u32) -> Lanes {
        Lanes(x)
    }

    pub fn missing_in_fallback() {}
}

pub mod scalar {
    pub fn widen(x: u32) -> super::own_type_avx2::Lanes {
        super::own_type_avx2::Lanes(x)
    }
}
