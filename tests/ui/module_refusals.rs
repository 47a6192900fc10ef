// A function's error inside a module stands in its place; the module and its other items are
// emitted.
use morvith_derive::unsafe_target_feature;

#[unsafe_target_feature("avx2")]
pub mod m {
    pub fn survives() -> u32 {
        1
    }

    pub async fn refused() {}

    pub mod nested {
        pub struct S;

        default impl Clone for S {}

        impl S {
            pub fn also_survives() {}
        }
    }
}

pub fn uses() {
    let _: () = m::survives();
}
