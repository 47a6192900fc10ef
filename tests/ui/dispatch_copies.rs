// What `dispatch!` refuses about the copies its arms call, and literals it cannot read, each at its
// token.
use morvith_derive::dispatch;

pub mod kernel_avx2 {
    pub fn dot() {}
}
pub mod kernel_avx2_fma {
    pub fn dot() {}
}
pub fn scalar() {}

dispatch! { pub fn other_features() { "sse2" => kernel_avx2::dot, _ => scalar } }

dispatch! { pub fn copy_superset() { "avx2" => crate::kernel_avx2_fma::dot, _ => scalar } }

dispatch! { pub fn suffixed() { "sse2"x => kernel_avx2::dot, _ => scalar } }

dispatch! { pub fn unknown_level() { "x86-64-v5" => scalar, _ => scalar } }

// Sound: the arm checks more than the copy needs.
dispatch! { pub fn superset() { "avx2,fma" => kernel_avx2::dot, _ => scalar } }
