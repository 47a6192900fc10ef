#[unsafe_target_feature("avx2")]
struct S;

#[unsafe_target_feature]
fn f() {}
