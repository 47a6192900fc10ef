#[unsafe_target_feature("avx2")]
struct S;

#[unsafe_target_feature]
fn f() {}

dispatch! { fn g() { "avx2" => a } }

dispatch! {}

// An error in what an expansion carries is reported at the use that led to it.
#[unsafe_target_feature_specialize("sse2")]
mod m {
    #[morvith_derive::unsafe_target_feature_specialize(bad)]
    mod n {}
}
