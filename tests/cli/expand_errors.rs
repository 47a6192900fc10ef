#[unsafe_target_feature("avx2")]
struct S;

#[unsafe_target_feature]
fn f() {}

dispatch! { fn g() { "avx2" => a } }

dispatch! {}
