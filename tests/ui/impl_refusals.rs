// What the impl block transformation refuses; a function's own error stands in its place and the
// rest of the block is emitted.
use morvith_derive::unsafe_target_feature;

pub struct S;
pub trait Tr {}

#[unsafe_target_feature("avx2")]
default impl Tr for S {}

#[unsafe_target_feature("avx2")]
default unsafe impl Tr for S {}

#[unsafe_target_feature("avx2")]
unsafe impl Send for S {}

#[unsafe_target_feature("avx2")]
impl S {
    fn fine() {}
    default fn special() {}
}

// A method on its own, without the block: the receiver needs the block's attribute.
impl S {
    #[unsafe_target_feature("avx2")]
    fn alone(&self) {}
}

pub struct Kept;

#[unsafe_target_feature("avx2")]
impl Kept {
    pub const fn refused() {}

    pub fn survives(&self) -> u32 {
        1
    }
}

// `survives` was emitted: using it draws an ordinary type error.
pub fn uses(k: &Kept) {
    let _: () = k.survives();
}
