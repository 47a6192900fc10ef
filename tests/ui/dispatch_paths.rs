// The arms' paths are the user's tokens, called without an `unsafe` block unless the arm is
// written `unsafe path`: an arm naming an `unsafe fn` otherwise is refused by rustc at that arm's
// call, since the generated function is safe.
use morvith_derive::dispatch;

pub fn safe(x: u8) -> u8 {
    x
}

pub unsafe fn raw(x: u8) -> u8 {
    x
}

dispatch! {
    pub fn calls_unsafe(x: u8) -> u8 {
        "avx2" => raw,
        _ => safe,
    }
}
