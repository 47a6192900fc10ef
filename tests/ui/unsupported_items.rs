// Item kinds other than functions, impl blocks and modules are refused when they carry the
// attribute themselves, at their first token.
use morvith_derive::unsafe_target_feature;

#[unsafe_target_feature("avx2")]
struct Plain;

#[unsafe_target_feature("avx2")]
pub struct Public(u8);

#[unsafe_target_feature("avx2")]
#[derive(Clone)]
struct Derived;

#[unsafe_target_feature("avx2")]
/// Documented.
enum E {}

#[unsafe_target_feature("avx2")]
trait T {}

#[unsafe_target_feature("avx2")]
const C: u8 = 0;

#[unsafe_target_feature("avx2")]
static S: u8 = 0;

#[unsafe_target_feature("avx2")]
use std::fmt;

#[unsafe_target_feature("avx2")]
extern "C" {}

#[unsafe_target_feature("avx2")]
macro_rules! m {
    () => {};
}

#[unsafe_target_feature("avx2")]
type Alias = u8;

#[unsafe_target_feature("avx2")]
union U {
    a: u8,
}
