/// Outer "doc" it's
//! inner
/** block */
#[doc = "a\nb"] #[doc = r"raw"] #[doc = r#"q"#] #![doc = "x"] # ![doc = "y"]
m!(a /#[doc = "x"] b *#[doc = "y"] !#[doc = ""] &#[doc = "\x41"]);
