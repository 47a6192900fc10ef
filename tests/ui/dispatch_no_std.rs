// Run-time detection needs `std`: a crate without it gets one error, however many arms check.
#![no_std]

pub fn f(x: u32) -> u32 {
    x
}

morvith_derive::dispatch! {
    pub fn g(x: u32) -> u32 {
        "avx2" => f,
        "sse4.1" => f,
        "neon" => f,
        _ => f,
    }
}
