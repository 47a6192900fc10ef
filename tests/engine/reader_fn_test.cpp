// Function items as the transformations read them: signature pieces, receivers, argument
// patterns, the variadic part, and a body of which only the leading inner attributes are read.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "harness/read.h"
#include "support/vec.h"
#include "syntax/reader.h"

namespace morvith::syntax {
namespace {

using test::canon;
using test::TestSource;

// Reads `text` as one function item.
const FnItem& read_fn(TestSource& src, Result<Item>& holder) {
  // The result is stored in the caller's `holder` because the returned reference points into it;
  // `holder` must outlive every use of that reference.
  holder = parse_item_stream(src.buffer(), src.top());
  EXPECT_TRUE(holder.ok()) << test::describe(src, holder.error());
  // The fallback is static so that the reference stays valid after return. A failed read is
  // already reported above, and the caller then compares against an empty function instead of
  // following a null pointer.
  static const FnItem kNone;
  if (!holder.ok()) return kNone;
  EXPECT_EQ(holder->kind(), ItemKind::Fn);
  return holder->fn() ? *holder->fn() : kNone;
}

// Joins the qualifiers that are present in a fixed order, each followed by a space, so the
// expected strings end in a space too: `extern fn` gives `"extern "`. The ABI is the literal as
// written, which keeps `r"system"` apart from `"system"`.
std::string qualifiers(const Signature& sig) {
  std::string q;
  if (sig.const_token) q += "const ";
  if (sig.async_token) q += "async ";
  if (sig.unsafe_token) q += "unsafe ";
  if (sig.extern_token) q += "extern ";
  if (sig.abi) q += std::string(sig.abi->text) + " ";
  return q;
}

TEST(ReaderFn, SignaturePieces) {
  struct Case {
    const char* text;
    const char* qualifiers;
    const char* name;
    const char* params;
    const char* output;
    const char* where;
  };
  // Several cases put a `>` where it could end the wrong thing. In `{ 1 > 2 }` it sits inside a
  // brace group and must not close the parameter list; in `Vec<Vec<T>>where` the two `>` close
  // both lists, and the where clause starts with no space before it.
  const Case cases[] = {
      {"fn f() {}", "", "f", "", "", ""},
      {"pub(crate) const async unsafe extern \"C\" fn r#g<'a, T>(x: &'a T) -> &'a T where T: "
       "Copy {}",
       "const async unsafe extern \"C\" ", "r#g", "<'a, T>", "-> &'a T", "where T: Copy"},
      {"extern fn h() -> impl Fn(u8) -> u8 + Send {}", "extern ", "h", "",
       "-> impl Fn(u8) -> u8 + Send", ""},
      {"unsafe extern r\"system\" fn k<const N: usize = { 1 > 2 }>() -> [u8; N] where [u8; N]: "
       "Sized, {}",
       "unsafe extern r\"system\" ", "k", "<const N: usize = { 1 > 2 }>", "-> [u8; N]",
       "where [u8; N]: Sized,"},
      {"fn m<T>() -> Vec<Vec<T>>where T: Into<Vec<u8>>{}", "", "m", "<T>", "-> Vec<Vec<T>>",
       "where T: Into<Vec<u8>>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TestSource src(c.text);
    // `Result` is given a placeholder item here, which `read_fn` overwrites.
    Result<Item> item = Item{};
    const FnItem& fn = read_fn(src, item);
    EXPECT_EQ(qualifiers(fn.sig), c.qualifiers);
    EXPECT_EQ(fn.sig.name.text, c.name);
    EXPECT_EQ(test::text_of(src, fn.sig.generics.params_tokens), canon(c.params));
    EXPECT_EQ(test::text_of(src, fn.sig.output), canon(c.output));
    EXPECT_EQ(test::text_of(src, fn.sig.generics.where_clause), canon(c.where));
    EXPECT_TRUE(fn.body.is_group(Delimiter::Brace));
    // The signature runs from the first qualifier to the end of the where clause.
    Tokens pieces = fn.vis.tokens;
    // With the visibility in front and the body behind, the joined pieces must equal the item's
    // `rest`, so a token lost between two pieces or taken by both shows up as a difference.
    pieces.insert(pieces.end(), fn.sig.tokens.begin(), fn.sig.tokens.end());
    pieces.push_back(fn.body);
    EXPECT_EQ(test::text_of(src, item->rest), test::text_of(src, pieces));
  }
}

TEST(ReaderFn, Receivers) {
  struct Case {
    const char* arg;
    bool ampersand;
    const char* lifetime;
    bool mut_token;
    const char* ty;  // with `colon` when non-empty
  };
  const Case cases[] = {
      {"self", false, "", false, ""},
      {"mut self", false, "", true, ""},
      {"&self", true, "", false, ""},
      {"&mut self", true, "", true, ""},
      {"&'a self", true, "'a", false, ""},
      {"&'a mut self", true, "'a", true, ""},
      {"self: Box<Self>", false, "", false, "Box<Self>"},
      {"mut self: Pin<&mut Self>", false, "", true, "Pin<&mut Self>"},
      {"#[cfg(x)] &self", true, "", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    // The second argument shows that the receiver stops at its comma and that ordinary arguments
    // still follow it.
    std::string text = std::string("fn f(") + c.arg + ", y: u8) {}";
    TestSource src(text);
    Result<Item> item = Item{};
    const FnItem& fn = read_fn(src, item);
    ASSERT_EQ(fn.sig.args.size(), 2u);
    const FnArg& arg = fn.sig.args[0];
    EXPECT_EQ(arg.kind, FnArg::Kind::Receiver);
    EXPECT_EQ(arg.ampersand.has_value(), c.ampersand);
    EXPECT_EQ(test::text_of(src, arg.lifetime), canon(c.lifetime));
    EXPECT_EQ(arg.mut_token.has_value(), c.mut_token);
    EXPECT_EQ(arg.self_token.text, "self");
    // The colon is present exactly when a type is written: `self: Box<Self>` has one, while for
    // `&self` both the colon and `ty` are empty.
    EXPECT_EQ(arg.colon.has_value(), *c.ty != '\0');
    EXPECT_EQ(test::text_of(src, arg.ty), canon(c.ty));
    EXPECT_EQ(test::text_of(src, arg.tokens), canon(c.arg));
    // `fn f(` fills columns 1 to 5, so the argument starts at column 6. For `#[cfg(x)] &self` that
    // is the `#`, because the span and `tokens` of an argument include its attributes.
    EXPECT_EQ(src.at(arg.span()), "1:6");
    EXPECT_EQ(fn.sig.args[1].kind, FnArg::Kind::Typed);
  }
  // `self::X` starts a path pattern, not a receiver.
  TestSource src("fn f(self::X: u8) {}");
  Result<Item> item = Item{};
  const FnItem& fn = read_fn(src, item);
  ASSERT_EQ(fn.sig.args.size(), 1u);
  EXPECT_EQ(fn.sig.args[0].kind, FnArg::Kind::Typed);
  // A path is not a binding, so the pattern is `Other` and not an identifier pattern named `self`.
  EXPECT_EQ(fn.sig.args[0].pat.kind, Pattern::Kind::Other);
}

TEST(ReaderFn, ArgumentPatterns) {
  using K = Pattern::Kind;
  struct Case {
    const char* pat;
    K kind;
    const char* ident;  // identifier patterns: `ref`/`mut` flags follow from the text
    const char* subpattern;
  };
  // Identifier bindings and `_` get kinds of their own; the rest is `Other` and is checked through
  // its tokens. `E::A`, `m!(x)`, `S(a, _)` and `true` all begin with a word, so the first token
  // alone does not make a pattern an identifier.
  const Case cases[] = {
      {"x", K::Ident, "x", ""},
      {"mut x", K::Ident, "x", ""},
      {"ref x", K::Ident, "x", ""},
      {"ref mut r#x", K::Ident, "r#x", ""},
      {"x @ 1..=5", K::Ident, "x", "@ 1..=5"},
      {"whole @ S { a, .. }", K::Ident, "whole", "@ S { a, .. }"},
      {"_", K::Wild, "", ""},
      {"(a, b)", K::Other, "", ""},
      {"(a | b)", K::Other, "", ""},
      {"S { a, b: (c, _), ref mut d, .. }", K::Other, "", ""},
      {"S(a, _)", K::Other, "", ""},
      {"m::S::<u8>(a)", K::Other, "", ""},
      {"&x", K::Other, "", ""},
      {"&&mut x", K::Other, "", ""},
      {"[a, rest @ .., z]", K::Other, "", ""},
      {"1", K::Other, "", ""},
      {"-1..=1", K::Other, "", ""},
      {"'a'..='z'", K::Other, "", ""},
      {"E::A", K::Other, "", ""},
      {"<T as Tr>::C", K::Other, "", ""},
      {"..", K::Other, "", ""},
      {"m!(x)", K::Other, "", ""},
      {"true", K::Other, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pat);
    // The attribute fixes the columns: `fn f(` is 1 to 5, `#[a]` is 6 to 9, and the pattern starts
    // at 11. The comma inside `Vec<u8>, z` must end the type and leave `z` as a second argument.
    std::string text = std::string("fn f(#[a] ") + c.pat + ": Vec<u8>, z: u8) {}";
    TestSource src(text);
    Result<Item> item = Item{};
    const FnItem& fn = read_fn(src, item);
    ASSERT_EQ(fn.sig.args.size(), 2u);
    const FnArg& arg = fn.sig.args[0];
    EXPECT_EQ(arg.kind, FnArg::Kind::Typed);
    EXPECT_EQ(arg.attrs.size(), 1u);
    EXPECT_EQ(arg.pat.kind, c.kind);
    EXPECT_EQ(test::text_of(src, arg.pat.tokens), canon(c.pat));
    EXPECT_EQ(test::text_of(src, arg.ty), canon("Vec<u8>"));
    ASSERT_TRUE(arg.colon.has_value());
    // The colon directly follows the pattern, so its column is 11 plus the pattern's length: 12
    // for `x` and 16 for `mut x`.
    EXPECT_EQ(src.at(arg.colon->span()), "1:" + std::to_string(11 + std::string(c.pat).size()));
    EXPECT_EQ(src.at(arg.span()), "1:6");  // the argument's first attribute
    // The flags are derived from the text for identifier patterns alone, since `&&mut x` also
    // contains `mut ` but is `Other`. `ref mut r#x` starts with `ref` and contains `mut `, so both
    // flags are expected.
    if (c.kind == K::Ident) {
      std::string pat = c.pat;
      EXPECT_EQ(arg.pat.ident.text, c.ident);
      EXPECT_EQ(arg.pat.ref_token.has_value(), pat.rfind("ref", 0) == 0);
      EXPECT_EQ(arg.pat.mut_token.has_value(), pat.find("mut ") != std::string::npos);
      EXPECT_EQ(test::text_of(src, arg.pat.subpattern), canon(c.subpattern));
    }
    if (c.kind == K::Wild) {
      EXPECT_EQ(src.at(arg.pat.underscore.span()), "1:11");
    }
  }
}

TEST(ReaderFn, VariadicPart) {
  struct Case {
    const char* text;
    size_t args;
    const char* variadic;
  };
  // The variadic part is kept out of `args`, so `f(...)` has none. Its attribute and name belong
  // to it, but the comma after `rest: ...,` does not.
  const Case cases[] = {
      {"unsafe extern \"C\" fn f(x: u8, ...) {}", 1, "..."},
      {"unsafe extern \"C\" fn f(x: u8, #[a] rest: ...,) {}", 1, "#[a] rest: ..."},
      {"unsafe extern \"C\" fn f(...) {}", 0, "..."},
      {"fn f(x: u8) {}", 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TestSource src(c.text);
    Result<Item> item = Item{};
    const FnItem& fn = read_fn(src, item);
    EXPECT_EQ(fn.sig.args.size(), c.args);
    EXPECT_EQ(test::text_of(src, fn.sig.variadic), canon(c.variadic));
  }
}

// Serves a lexed source and records which groups were entered.
class RecordingSource : public TokenSource {
 public:
  // Only a reference is kept, so the lexed source must outlive this object and the buffer that
  // reads through it.
  explicit RecordingSource(LexedSource& inner) : inner_(inner) {}
  bool load_group(uint32_t id, morvith::Vec<Token>& out) override {
    // The id is noted before the call is passed on. A set records which groups were loaded, not in
    // what order or how often.
    loaded.insert(id);
    return inner_.load_group(id, out);
  }
  // Gives no more than asked, as the compiler's bridge does.
  bool load_group_head(uint32_t id, size_t count, morvith::Vec<Token>& out) override {
    // Head requests are logged in order with their counts. The group is then taken from `inner_`
    // directly, not through this class's own `load_group`, so that a peek at the head does not
    // count as a full load.
    heads.push_back({id, count});
    if (!inner_.load_group(id, out)) return false;
    // A group shorter than `count` is returned as it is; an unconditional resize would pad it with
    // default tokens.
    if (out.size() > count) out.resize(count);
    return true;
  }
  std::set<uint32_t> loaded;
  morvith::Vec<std::pair<uint32_t, size_t>> heads;

 private:
  LexedSource& inner_;
};

TEST(ReaderFn, BodyIsEnteredOnceForItsInnerAttributes) {
  auto lexed =
      test::lex_source("fn f() { #![allow(unused)] #![doc = \"x\"] let a = { (1, 2) }; #![late] }");
  RecordingSource source(*lexed);
  TokenBuffer buffer(source);
  Result<Item> item = parse_item_stream(buffer, lexed->top());
  ASSERT_TRUE(item.ok()) << item.error().message;
  const FnItem& fn = *item->fn();
  ASSERT_EQ(fn.inner_attrs.size(), 2u);
  EXPECT_TRUE(fn.inner_attrs[0].is_inner());
  EXPECT_EQ(fn.inner_attrs[1].shape, Attribute::Shape::NameValue);
  ASSERT_NE(fn.body_stream, nullptr);
  // Each inner attribute is three trees, `#`, `!` and its bracket group, so the two fill indexes 0
  // to 5 and `let` is at 6. The groups are therefore `body[2]` and `body[5]`. `#![late]` comes
  // after a statement and is not collected.
  EXPECT_EQ(fn.body_rest, 6u);
  EXPECT_TRUE(fn.body_stream->tokens[fn.body_rest].is_keyword("let"));
  // The arguments, the body and its two attribute groups (for their paths and shapes); nothing
  // deeper, not even the list of `allow(unused)`.
  const morvith::Vec<Token>& body = lexed->contents(fn.body.id);
  EXPECT_EQ(source.loaded,
            (std::set<uint32_t>{fn.sig.paren.id, fn.body.id, body[2].id, body[5].id}));
  // Its head was fetched as far as the attributes go: 3, 6, then 9 trees.
  const morvith::Vec<std::pair<uint32_t, size_t>> heads = {
      {fn.body.id, 3}, {fn.body.id, 6}, {fn.body.id, 9}};
  // Each request asks for three trees beyond the attributes found so far. The third one shows `let
  // a =` at indexes 6 to 8, which is no attribute, so the requests stop there.
  EXPECT_EQ(source.heads, heads);
}

TEST(ReaderFn, BodyWithoutInnerAttributesCostsAHeadOfThreeTrees) {
  auto lexed = test::lex_source("fn f() { let a = 1; let b = 2; #[x] f(a, b) }");
  RecordingSource source(*lexed);
  TokenBuffer buffer(source);
  Result<Item> item = parse_item_stream(buffer, lexed->top());
  ASSERT_TRUE(item.ok()) << item.error().message;
  const FnItem& fn = *item->fn();
  EXPECT_TRUE(fn.inner_attrs.empty());
  // The body was never loaded in full, so no stream is stored for it; code that needs its tokens
  // has to allow for null here.
  EXPECT_EQ(fn.body_stream, nullptr);
  EXPECT_EQ(source.loaded, (std::set<uint32_t>{fn.sig.paren.id}));
  const morvith::Vec<std::pair<uint32_t, size_t>> heads = {{fn.body.id, 3}};
  // Three trees are enough to decide, as an inner attribute would have to be `#`, `!` and a group.
  // The head here is `let a =`, and the outer `#[x]` further on plays no part.
  EXPECT_EQ(source.heads, heads);
}

// A type's groups are only copied, so reading a signature fetches none of their contents; only a
// parenthesised type followed by `+` is entered, to tell `(Trait) + Send` from a tuple.
TEST(ReaderFn, TypeGroupsAreNotEntered) {
  auto lexed = test::lex_source(
      "fn f<T: Fn((u8,))>(a: &[u64], b: (u8, [u8; 4]), c: fn(u8) -> (u8, u8),"
      " d: impl Fn(u8) -> [u8; 2], e: Box<(dyn A) + Send>) -> [u8; 3] where T: Fn([u8]) {}");
  RecordingSource source(*lexed);
  TokenBuffer buffer(source);
  Result<Item> item = parse_item_stream(buffer, lexed->top());
  ASSERT_TRUE(item.ok()) << item.error().message;
  const Signature& sig = item->fn()->sig;
  ASSERT_EQ(sig.args.size(), 5u);
  const morvith::Vec<Token>& e = sig.args[4].ty;
  // The last argument's type begins `Box`, `<`, `(dyn A)`, so `e[2]` is the group before `+ Send`.
  // Besides the argument list it is the single group loaded; the function's body is not in the set
  // because its head alone was requested.
  EXPECT_EQ(source.loaded, (std::set<uint32_t>{sig.paren.id, e[2].id}));
}

TEST(ReaderFn, TrailingCommaOfTheArguments) {
  // Only a comma that closes the argument list itself counts. The one in `(u8,)` is inside a
  // nested group, and the one in `Vec<u8,>` is inside angle brackets, which are plain tokens and
  // have to be tracked by the type reader.
  const std::pair<const char*, bool> cases[] = {
      {"fn f() {}", false},
      {"fn f(x: u8) {}", false},
      {"fn f(x: u8,) {}", true},
      {"fn f(&self, x: (u8,)) {}", false},
      {"fn f(x: Vec<u8,>, y: u8,) {}", true},
  };
  for (const auto& [text, trailing] : cases) {
    TestSource src(text);
    Result<Item> item = Item{};
    EXPECT_EQ(read_fn(src, item).sig.args_trailing_comma, trailing) << text;
  }
}

TEST(ReaderFn, BodilessFunctionsAreRawTokens) {
  TestSource src("pub unsafe fn f(x: u8) -> u8;");
  Result<Item> item = parse_item_stream(src.buffer(), src.top());
  ASSERT_TRUE(item.ok()) << test::describe(src, item.error());
  // The `;` in place of a body decides this, after a signature that would otherwise read as a
  // function. Callers must therefore test `fn()` for null; the whole text, including `pub` and the
  // `;`, remains in `rest`.
  EXPECT_EQ(item->kind(), ItemKind::Raw);
  EXPECT_EQ(item->fn(), nullptr);
  EXPECT_EQ(test::text_of(src, item->rest), canon("pub unsafe fn f(x: u8) -> u8;"));
}

}  // namespace
}  // namespace morvith::syntax
