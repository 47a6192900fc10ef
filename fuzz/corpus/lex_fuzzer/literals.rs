//! Inner doc
/** block doc */
fn f() {
    let s = "a\"b\\c\u{1F600}"; let r = r##"raw "# str"##; let b = b'x'; let bs = br"x";
    let c = 'c'; let l: &'static str = ""; let n = 0x1F_u32 + 0o17 + 0b1010i8 as u32 + 1e-3f64 as u32 + 1.0e+10 as u32;
    let cs = c"cstr"; /* nested /* comment */ */ x >>= 1; y ..= z; a::<b>::c; #[attr] _ = &&x;
    let é = 'ß'; 'label: loop { break 'label; }
}
