//! A file whose uses of the attributes all expand.
use morvith_derive::unsafe_target_feature;

#[morvith_derive::unsafe_target_feature("avx2")]
pub fn add(x: u32, y: u32) -> u32 {
    x + y
}

/// Sums the lanes.
#[unsafe_target_feature("avx2")]
pub fn sum<'a>(x: &'a [f32]) -> f32 {
    x.iter().sum::<f32>()
}

mod outer {
    #[unsafe_target_feature_specialize("sse2")]
    mod k {}
}

pub struct S;

impl S {
    #[unsafe_target_feature("avx2")]
    unsafe fn raw(&self) {}
}

morvith_derive::dispatch! {
    pub fn chosen(x: u32) -> u32 {
        "avx2" => k_avx2::f,
        _ => scalar_f,
    }
}

impl S {
    dispatch! {
        fn method(&self) -> u8 { _ => Self::scalar }
    }
}

// Uses inside a body expand, as rustc expands them.
pub fn local() {
    struct L;
    #[unsafe_target_feature("avx2")]
    impl L {
        fn m(&self) {}
    }
}

// A use that an expansion carries expands in turn: the inner module's function is wrapped for
// the inner list inside the outer one's wrapper.
#[unsafe_target_feature_specialize("sse2")]
mod twice {
    #[morvith_derive::unsafe_target_feature_specialize("avx2")]
    pub mod inner {
        pub fn f() {}
    }
}

// A macro's own tokens are its own: rustc expands only what its output carries.
macro_rules! later {
    () => {
        #[unsafe_target_feature("avx2")]
        fn in_macro() {}
    };
}
