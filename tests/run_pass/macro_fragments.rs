//! Attribute arguments and items that reach the macros through `macro_rules!` fragments, which
//! the compiler hands over wrapped in invisible groups.
#![cfg(any(target_arch = "x86", target_arch = "x86_64"))]

use morvith_derive::{unsafe_target_feature, unsafe_target_feature_specialize};

// The feature as a `$l:literal` fragment, the function as an `$i:item` fragment.
macro_rules! with_feature {
    ($l:literal, $i:item) => {
        #[unsafe_target_feature($l)]
        $i
    };
}

with_feature!(
    "sse2",
    pub fn doubled(x: u32) -> u32 {
        x * 2
    }
);

// A `$l:literal` and a `$c:meta` fragment as the features and condition of `conditional(...)`.
macro_rules! specialized {
    ($l:literal, $c:meta, $i:item) => {
        #[unsafe_target_feature_specialize("sse2", conditional($l, $c))]
        $i
    };
}

specialized!(
    "sse2, ssse3",
    unix,
    mod lanes {
        pub fn width() -> usize {
            4
        }

        #[for_target_feature("ssse3")]
        pub fn has_ssse3() -> bool {
            true
        }
    }
);

#[test]
fn fragments_read_as_their_tokens() {
    if !crate::has_sse2() {
        return;
    }
    assert_eq!(doubled(21), 42);
    assert_eq!(lanes_sse2::width(), 4);
    #[cfg(unix)]
    {
        assert_eq!(lanes_sse2_ssse3::width(), 4);
        assert!(lanes_sse2_ssse3::has_ssse3());
    }
}
