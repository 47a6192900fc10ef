//! Modules under `#[unsafe_target_feature]`: every function and impl block inside, at any depth.
#![cfg(any(target_arch = "x86", target_arch = "x86_64"))]

use morvith_derive::unsafe_target_feature;

#[unsafe_target_feature("sse2")]
mod fast {
    pub const SCALE: u64 = 3;

    pub struct Acc(pub u64);

    pub trait Bump {
        fn bump(&mut self);
    }

    impl Acc {
        pub fn add(&mut self, x: u64) {
            self.0 += x * SCALE;
        }
    }

    impl Bump for Acc {
        fn bump(&mut self) {
            self.add(1);
        }
    }

    pub fn twice(x: u64) -> u64 {
        x * 2
    }

    pub mod nested {
        pub mod deeper {
            pub fn three() -> u8 {
                3
            }
        }
        pub use self::deeper::three;
    }
}

#[test]
fn items_of_a_module_are_usable_from_outside() {
    if !crate::has_sse2() {
        return;
    }
    use fast::Bump;
    let mut acc = fast::Acc(0);
    acc.add(2);
    acc.bump();
    assert_eq!(acc.0, 9);
    assert_eq!(fast::twice(4), 8);
    assert_eq!(fast::nested::three(), 3);
    assert_eq!(fast::nested::deeper::three(), 3);
}
