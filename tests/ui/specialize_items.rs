// unsafe_target_feature_specialize: the item must be a module; copies report their own faults,
// once per copy; a copy name that is not an identifier is an error at its literal.
use morvith_derive::unsafe_target_feature_specialize;

#[unsafe_target_feature_specialize("sse2")]
pub unsafe fn not_a_module() {}

#[unsafe_target_feature_specialize("sse2")]
struct NotAModuleEither;

#[unsafe_target_feature_specialize("sse2")]
unsafe impl Send for NotAModuleEither {}

#[unsafe_target_feature_specialize("sse4+1", "sse2")]
pub mod dotted {
    pub fn f() -> u32 {
        1
    }
}

// The valid copy was still emitted.
pub fn uses() {
    let _: () = dotted_sse2::f();
}

#[unsafe_target_feature_specialize("sse2", "avx2")]
mod faulty {
    const fn reported_twice() {}
}

#[unsafe_target_feature_specialize("sse2")]
mod bodiless_function {
    fn declared();
}

#[unsafe_target_feature_specialize(conditional("sse2", unix))]
mod bodiless_in_conditional_copy {
    fn declared();
}

#[unsafe_target_feature_specialize("sse2")]
mod selection {
    #[for_target_feature()]
    fn empty() {}
}

#[unsafe_target_feature_specialize("sse2")]
mod selection_identifier {
    #[for_target_feature(sse2)]
    fn identifier() {}
}

#[unsafe_target_feature_specialize("sse2")]
mod selection_two {
    #[for_target_feature("sse2", "avx2")]
    fn two() {}
}
