use morvith_derive::unsafe_target_feature_specialize;

#[unsafe_target_feature_specialize("sse2", "avx2,fma", conditional("avx512f", feature = "wide"))]
mod k {
    #[for_target_feature("avx512bw")]
    pub fn in_no_copy() {}
    #[for_target_feature("avx2, fma")]
    pub fn text_with_comma() {}
    #[for_target_feature("sse2")]
    #[for_target_feature("fma")]
    pub fn no_copy_has_both() {}

    #[for_target_feature("fma")]
    pub fn one_of_a_copys_features() {}
    #[for_target_feature("avx512f")]
    pub fn conditional_copy() {}
    #[for_target_feature("avx2")]
    #[for_target_feature("fma")]
    pub fn both_in_one_copy() {}

    mod nested {
        #[for_target_feature("sse2")]
        fn not_a_direct_item() {}
    }
}

#[unsafe_target_feature_specialize()]
mod empty {}

#[for_target_feature("sse2")]
fn outside() {}

morvith_derive::dispatch! {
    fn dot() {
        "avx2,fma" => k_avx2_fma::f,
        "avx2" => k_sse2::f,
        _ => k_sse2::f,
    }
}

// Arms that check more than their copy's features, themselves or through features implying them
// (`"avx2" => k_sse2::f` above too), are sound: no warning.
morvith_derive::dispatch! {
    fn supersets() {
        "avx2,fma,bmi2" => k_avx2_fma::f,
        "sse4.1" => k_sse2::f,
        _ => scalar::f,
    }
}

// A level stands for its features: the item is kept by the copy, the arm checks the copy's
// features.
#[unsafe_target_feature_specialize("x86-64-v3")]
mod lv {
    #[for_target_feature("avx2")]
    pub fn f() {}
}

morvith_derive::dispatch! {
    fn leveled() {
        "x86-64-v3" => lv_x86_64_v3::f,
        _ => scalar::f,
    }
}
