// Rendering output streams: source text that lexes back to the same tokens, the canonical form
// tests compare, and flattened tokens with their spans.
#include "source/render.h"

#include <gtest/gtest.h>

#include <string>

#include "harness/source.h"
#include "source/string_quote.h"

namespace morvith::syntax {
namespace {

using test::lex_source;
using test::line_col;

OutStream copy_of(const LexedSource& source) {
  OutStream out;
  Quote(out).copy(source.top().tokens);
  return out;
}

// The readable rendering of `text`'s tokens, copied from its lexed source.
std::string rendered_copy(const std::string& text) {
  auto source = lex_source(text);
  return render_source(copy_of(*source), source.get());
}

TEST(Render, SourceLexesBackToTheSameTokensAndSpacing) {
  const char* texts[] = {
      "fn f<'a>(x: &'a str) -> Vec<u8> { x.0.1; 1..2; a::<b>::c; 'l: loop { break 'l; } }",
      "#![inner] #[outer] /// doc \"q\"\nstruct S;",
      "r#type r#match é 1u8 1.0f32 1 .foo 1. x 2.5 b'x' br#\"r\"# c\"c\" 'c' \"s\"suffix",
      "a+=b; a->b=>c; &&x ||y; a<<=b; $x ?; ~ @ ^ % ! - -1 a - -b",
      "a: ::b; x ::y; 1 .0 .1; a.b.c() [i] (j) {k}",
      "+ + ++ = == ; ;; , ,, . .. ...",
      " #!x",  // at the start of a text `#!` without `[` would be a shebang line
      "a < b && c > d; f(a < b, c >= d); x<<y; Vec<<T as A>::B>; a<-b; 1. ..2; 1..2; 1 .e3",
      "mer 1.where; 1.f; x.0.where",
      "&& x; & & x; < & x; | | x; |x|| y; x ?. y; # ! [a]; $ x; - > x; ::< x; 'a: loop",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    std::string rendered = rendered_copy(text);
    EXPECT_EQ(canonical_source(rendered), canonical_source(text)) << rendered;
  }
}

TEST(Render, SourceIsReadable) {
  EXPECT_EQ(
      rendered_copy(
          "fn f ( x : u32 ) -> u32 { let y = g ( { 1 } , [ 2 ] ) ; x + y } #[a] struct S ; "
          "impl T for S { } mod m { #![b] fn g() { if x { } else { } } }"),
      "fn f(x: u32) -> u32 {\n    let y = g({ 1 }, [2]);\n    x + y\n}\n#[a]\nstruct S;\n"
      "impl T for S {}\nmod m {\n    #![b]\n    fn g() {\n        if x {} else {}\n    }\n}\n");
}

// Source as rustfmt writes it prints back unchanged: the spacing of references, lifetimes,
// generics, paths, macro calls, closures, ranges, unary operators and doc comments.
TEST(Render, RustfmtStyledSourcePrintsBackUnchanged) {
  const char* texts[] = {
      "fn f<'a>(x: &'a [f32], y: &mut Vec<u8>) -> Option<&'a f32> {}\n",
      "let p = module_path!();\nvec![1, 2];\nm! {}\nmacro_rules! m {}\n",
      "use a::{b, c::*};\nuse ::std::fmt;\n",
      "x.iter().map(|v| *v * 2.0).sum::<f32>();\nlet c = move || x;\n",
      "fn f() {\n    let d = |a, b| a;\n}\n",
      "if !y.is_empty() && t.0 > 0 || a < b {}\nlet s = a << b >> c;\n",
      "for i in 0..n {}\nlet r = a..=b;\nlet s = &v[..];\nf(-x, !y, *z, &&w);\n",
      "let v = <T as Tr>::f(x)?.g()?;\nlet w: [u8; 4] = [0; 4];\n",
      "match x {\n    a if a < b => f::<T>(),\n}\n",
      "let x = unsafe { f(a, [b]) };\nunsafe {\n    g();\n}\nunsafe {\n    h({ 1 })\n}\n",
      "pub(crate) fn g<T: ?Sized + 'static>() -> impl Fn(u8) -> u8 + 'static {}\n",
      "impl<'a, T> Foo<T> for Bar<'a>\nwhere\n    T: Copy,\n    for<'b> &'b T: Send,\n{\n"
      "    fn f(&self) -> &'static str {\n        'a: loop {\n            break 'a;\n"
      "        }\n    }\n}\n",
      "#![inner]\n//! Inner doc.\n/// Outer \"doc\" \\ here.\n#[a]\nstruct S;\n",
      "/** Block\n    doc */\nfn f() {}\n",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(rendered_copy(text), text);
  }
}

// The engine builds its tokens alone (only `::` joint): they print with the same spacing.
TEST(Render, BuiltTokensPrintWithRustfmtSpacing) {
  OutStream out;
  Quote q(out);
  q.tokens("# [inline (always)] pub fn f < 'a , T : Clone + 'a > (x : & 'a T , y : & mut [T])");
  q.tokens("where T : Copy , { unsafe { < Self as Tr < T > > :: g :: < T > (x) } }");
  q.tokens("#![doc =").string_lit(" Inner.").tokens("] #[doc =").string_lit(" Outer.");
  q.tokens("] use a :: { b , c } ;");
  EXPECT_EQ(render_source(out, nullptr),
            "#[inline(always)]\npub fn f<'a, T: Clone + 'a>(x: &'a T, y: &mut [T])\nwhere\n"
            "    T: Copy,\n{\n    unsafe { <Self as Tr<T>>::g::<T>(x) }\n}\n"
            "//! Inner.\n/// Outer.\nuse a::{b, c};\n");
}

// A doc attribute becomes a comment only where the comment reads back as the same attribute.
TEST(Render, DocAttributesACommentCannotHoldStayAttributes) {
  struct Case {
    const char* text;
    const char* rendered;
  };
  const Case cases[] = {
      {"#[doc = \"raw\"] x", "///raw\nx\n"},
      {"#[doc = \"a\\nb\"] x", "/**a\nb*/\nx\n"},
      {"#[doc = \"/x\"] x", "#[doc = \"/x\"]\nx\n"},          // `////x` is a plain comment
      {"#[doc = \"*a\\nb\"] x", "#[doc = \"*a\\nb\"]\nx\n"},  // `/***` too
      {"#[doc = \"a\\n*/\"] x", "#[doc = \"a\\n*/\"]\nx\n"},
      {"#[doc = \"a\\r\"] x", "#[doc = \"a\\r\"]\nx\n"},
      {"#[doc = \"\\u{202e}\"] x", "#[doc = \"\\u{202e}\"]\nx\n"},
      {"#[doc = b\"x\"] x", "#[doc = b\"x\"]\nx\n"},
      {"#[doc(hidden)] x", "#[doc(hidden)]\nx\n"},
      {"struct S(/// d\n u8);", "struct S(/// d\nu8);\n"},  // a line comment ends its line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string rendered = rendered_copy(c.text);
    EXPECT_EQ(rendered, c.rendered);
    EXPECT_EQ(canonical_source(rendered), canonical_source(c.text));
  }
}

// Inputs the lex fuzzer found (minimised): a doc attribute after a joint character must not
// become a comment (`/` and `///x` make a plain comment, and a comment leaves the character
// alone), nor one whose literal the comment would spell another way.
TEST(Render, DocAttributesThatWouldReadBackChangedStayAttributes) {
  struct Case {
    const char* text;
    const char* rendered;
  };
  const Case cases[] = {
      {"!#[doc=\"\"]", "!#[doc = \"\"]\n"},
      {"a /#[doc=\"x\"] b", "a /#[doc = \"x\"]\nb\n"},
      {"m!(a /#[doc=\"x\"] b)", "m!(a /#[doc = \"x\"] b)\n"},
      {"/#![doc=\"y\"]", "/#![doc = \"y\"]\n"},
      {"x*#[doc=\"x\"]", "x *#[doc = \"x\"]\n"},
      {"&#[doc=\"x\"]", "&#[doc = \"x\"]\n"},
      {"-#[doc=\"x\\ny\"]", "-#[doc = \"x\\ny\"]\n"},
      {"#![doc=\"x\"]", "#![doc = \"x\"]\n"},  // `#` joint, where `//!` gives it alone
      {"# ![doc=\"x\"]", "//!x\n"},
      {"#[doc=r\"x\"]", "#[doc = r\"x\"]\n"},
      {"#[doc=r#\"a\"b\"#]", "#[doc = r#\"a\"b\"#]\n"},
      {"#[doc=\"a\nb\"]", "#[doc = \"a\nb\"]\n"},  // a line break written as is
      {"#[doc=\"\\x41\"]", "#[doc = \"\\x41\"]\n"},
      {"#[doc=\"it's\"]", "#[doc = \"it's\"]\n"},
      {"#[doc=\"a\\nb/\"]", "#[doc = \"a\\nb/\"]\n"},  // `/**a\nb/*/` opens a comment
      {"#[doc=\"/a\\nb\"]", "#[doc = \"/a\\nb\"]\n"},  // `/**/` is an empty comment
      {"# ![doc=\"/a\\nb*\"]", "/*!/a\nb**/\n"},
      {"#[doc=\"it\\'s\"]", "///it's\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string rendered = rendered_copy(c.text);
    EXPECT_EQ(rendered, c.rendered);
    EXPECT_EQ(canonical_source(rendered), canonical_source(c.text));
  }
}

// Built strings and doc comments' literals share one spelling: each char as rustc escapes a doc
// comment's text, a byte that is not UTF-8 as U+FFFD.
TEST(Render, StringsAreQuotedAsTheLexerWritesDocLiterals) {
  struct Case {
    std::string value;
    const char* quoted;
  };
  const Case cases[] = {
      {"it's \"q\" \\", "\"it\\'s \\\"q\\\" \\\\\""},
      {std::string("\t\r\n\0", 4), "\"\\t\\r\\n\\0\""},
      {"\xc3\xa9\xe2\x80\x8b", "\"\xc3\xa9\\u{200b}\""},
      {"a\xff\xc3"
       "b",
       "\"a\\u{fffd}\\u{fffd}b\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quoted);
    EXPECT_EQ(quote_string(c.value), c.quoted);
  }
  // A doc comment lexes to the literal a built string of its text prints as.
  auto doc = lex_source("/// it's \"\xe2\x80\x8b\"");
  const Token& literal = doc->contents(doc->top().tokens[1].id)[2];
  EXPECT_EQ(literal.text, quote_string(" it's \"\xe2\x80\x8b\""));
}

TEST(Render, BuiltTokensPrintAsRustThatLexesBack) {
  OutStream out;
  Quote q(out);
  static const char kValue[] = "a\"b\\c\nd\te\0é\xe2\x80\x8b'";
  q.ident("type", kCallSite, /*raw=*/true).punct('=');
  q.string_lit(std::string_view(kValue, sizeof kValue - 1));
  // A joint `/` before `/` or `*` must not turn into a comment.
  q.punct('/', Spacing::Joint).punct('/').punct('/', Spacing::Joint).punct('*');
  q.tokens("(x::y)").open(Delimiter::None).ident("z").close(Delimiter::None);
  std::string rendered = render_source(out, nullptr);
  EXPECT_EQ(rendered.substr(0, 38), "r#type = \"a\\\"b\\\\c\\nd\\te\\0é\\u{200b}\\'\"");
  auto relexed = lex_source(rendered);
  EXPECT_EQ(render_canonical(copy_of(*relexed), relexed.get()),
            "r#type = \"a\\\"b\\\\c\\nd\\te\\0é\\u{200b}\\'\" / / / * ( x :: y ) z");
  EXPECT_EQ(relexed->top().tokens.size(), 9u) << rendered;
}

TEST(Render, CanonicalFormSeparatesTokensAndShowsJointness) {
  OutStream out;
  Quote q(out);
  q.tokens("a::b(c, [d])").open(Delimiter::None).tokens("e {}").close(Delimiter::None);
  q.punct('\'', Spacing::Joint).ident("lt").string_lit("s").open(Delimiter::Parenthesis);
  q.close(Delimiter::Parenthesis);
  EXPECT_EQ(render_canonical(out, nullptr), "a :: b ( c , [ d ] ) e { } 'lt \"s\" ( )");
  EXPECT_EQ(canonical_source("a::b(c, [d]) e {} 'lt \"s\" ()"), render_canonical(out, nullptr));
  EXPECT_EQ(canonical_source("/// x\ny"), "# [ doc = \" x\" ] y");
  EXPECT_EQ(canonical_source("a \"open"), "<lex error: unterminated double quote string at 1:3>");
}

TEST(Render, CopiesExpandWithTheirInputSpans) {
  auto source = lex_source("fn f() {\n  (a, [b])\n}");
  const morvith::Vec<Token>& top = source->top().tokens;
  OutStream out;
  Quote q(out);
  q.ident("pub", top[0].span()).copy(top[3]).punct(';');
  std::string flat;
  for (const FlatToken& t : flatten(out, *source)) flat += t.text + "@" + line_col(t.at) + " ";
  EXPECT_EQ(flat, "pub@1:1 {@1:8 (@2:3 a@2:4 ,@2:5 [@2:7 b@2:8 ]@2:9 )@2:10 }@3:1 ;@0:0 ");
  EXPECT_EQ(render_canonical(out, source.get()), "pub { ( a , [ b ] ) } ;");
  EXPECT_EQ(render_source(out, nullptr), "pub /*copy 3*/;\n");
}

TEST(Render, DeeplyNestedCopiesRenderWithoutRecursion) {
  constexpr size_t kDepth = 100000;
  auto source = lex_source(std::string(kDepth, '[') + std::string(kDepth, ']'));
  OutStream out = copy_of(*source);
  EXPECT_EQ(render_source(out, source.get()).size(), 2 * kDepth + 1);
  EXPECT_EQ(render_canonical(out, source.get()).size(), 4 * kDepth - 1);
  morvith::Vec<FlatToken> flat = flatten(out, *source);
  ASSERT_EQ(flat.size(), 2 * kDepth);
  EXPECT_EQ(line_col(flat.back().at), "1:200000");
}

}  // namespace
}  // namespace morvith::syntax
