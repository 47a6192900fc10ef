mod outer {
    #[morvith_derive::unsafe_target_feature("avx2")]
    fn f(x: <<T as A>::B as C>::D, y: &&mut [(u8, (u16, [u32; 3]))]) -> Box<dyn Fn(&u8) -> Option<&'static str>> { todo!() }
    #[unsafe_target_feature_specialize("sse2")]
    mod inner { fn g() -> impl Iterator<Item = u8> { [1u8].into_iter() } }
}
