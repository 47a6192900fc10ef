// Built by tests/compile_fail/release_asm.rs with `-C opt-level=3` as a library, once plain and
// once with `-C target-feature=+avx2,+fma`. Every function has a fixed symbol, so the assembly of
// `morvith_dispatched` can be read by name.
use morvith_derive::dispatch;

pub mod kernel_avx2_fma {
    #[inline(never)]
    #[no_mangle]
    pub extern "C" fn morvith_copy_avx2_fma(x: u32) -> u32 {
        x.wrapping_mul(3)
    }
}

pub mod kernel_sse4_1 {
    #[inline(never)]
    #[no_mangle]
    pub extern "C" fn morvith_copy_sse4_1(x: u32) -> u32 {
        x.wrapping_mul(5)
    }
}

#[inline(never)]
#[no_mangle]
pub extern "C" fn morvith_copy_scalar(x: u32) -> u32 {
    x.wrapping_mul(7)
}

dispatch! {
    #[no_mangle]
    #[inline(never)]
    pub fn morvith_dispatched(x: u32) -> u32 {
        "avx2,fma" => kernel_avx2_fma::morvith_copy_avx2_fma,
        "sse4.1" => kernel_sse4_1::morvith_copy_sse4_1,
        _ => morvith_copy_scalar,
    }
}
