// Errors inside an item that passes through the engine point at the user's own tokens.
use morvith_derive::unsafe_target_feature;

#[unsafe_target_feature("sse2")]
pub fn wrong_type() -> u32 {
    let text: &str = "not a number";
    text
}

#[unsafe_target_feature("sse2")]
pub fn unknown_name(x: u32) -> u32 {
    x + missing
}
