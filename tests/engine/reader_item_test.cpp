// Items of every kind, impl blocks and modules with their pieces, attributes, visibilities,
// raw-token items and the reader's errors.
#include <gtest/gtest.h>

#include <string>

#include "harness/read.h"
#include "support/vec.h"
#include "syntax/printer.h"
#include "syntax/reader.h"

namespace morvith::syntax {
namespace {

using test::canon;
using test::TestSource;

// Reads all the items of the source from a new cursor, so the same source can be read more than
// once. `deep` decides whether trait and extern bodies are read into items or left as single
// groups.
Result<morvith::Vec<Item>> read_all(TestSource& src, bool deep = true) {
  Cursor cursor = src.cursor();
  ReadOptions options;
  options.deep = deep;
  return parse_items(cursor, options);
}

TEST(ReaderItem, KindsAndExtents) {
  using K = ItemKind;
  struct Case {
    const char* text;  // exactly one item
    K kind;
  };
  // The `Raw` cases are forms the reader accepts without modelling, such as a bodiless `fn`, `impl
  // const` or a generic `const`. A near neighbour can have a kind of its own: `union!();` is a
  // macro call though `union U {}` is a union. In initialisers, the commas and angle brackets of
  // `f::<u8, u16>(…)` and the braces of `S {}.x` must not end the item before its `;`.
  const Case cases[] = {
      {"fn f() {}", K::Fn},
      {"impl S {}", K::Impl},
      {"mod m;", K::Mod},
      {"unsafe mod m {}", K::Mod},
      {"const X: u8 = 1 << 2;", K::Const},
      {"const _: fn() = || {};", K::Const},
      {"pub const C: u8 = f::<u8, u16>(|a, b| a < b, c > d) as u8;", K::Const},
      {"const Q: usize = <Vec<u8> as Tr<A, B>>::N;", K::Const},
      {"enum E<T> where T: X { A = 1, B(T) = (2, 3).0, C { x: T } = f::<A, B>(), D }", K::Enum},
      {"extern crate self as me;", K::ExternCrate},
      {"extern \"C\" { fn f(); static S: u8; }", K::ForeignMod},
      {"unsafe extern { safe fn f(); }", K::ForeignMod},
      {"macro_rules! m { () => {} }", K::Macro},
      {"macro_rules! m ( () => {} );", K::Macro},
      {"a::b! [x];", K::Macro},
      {"m! {}", K::Macro},
      {"union!();", K::Macro},
      {"static mut S: [u8; 2] = [0; 2];", K::Static},
      {"struct S;", K::Struct},
      {"struct S<T>(pub (u8, T), pub(crate) T, pub (crate::A)) where T: X;", K::Struct},
      {"struct S<T: X<u8>= u8> where T: Y { pub a: T, b: Vec<T> }", K::Struct},
      {"unsafe trait T<A>: B + ?Sized where A: C { fn f(u8); fn g(&self) {} type X; }", K::Trait},
      {"trait A = B + C where Self: D;", K::TraitAlias},
      {"type A<T> where T: X = Vec<T>;", K::Type},
      {"type B<'a>: Tr = &'a u8 where Self: 'a;", K::Type},
      {"union U { a: u8, b: f32 }", K::Union},
      {"use a::{b::{self as c, *}, d as _};", K::Use},
      {"use ::std;", K::Use},
      {"fn f();", K::Raw},
      {"default fn f() {}", K::Raw},
      {"auto trait A {}", K::Raw},
      {"pub unsafe auto trait A {}", K::Raw},
      {"impl const T for S {}", K::Raw},
      {"impl<T> const T for S<{ N }> where T: ~const X {}", K::Raw},
      {"pub macro m($x:expr) { $x }", K::Raw},
      {"macro n { () => {} }", K::Raw},
      {"const C<T>: usize = 1;", K::Raw},
      {"safe fn f();", K::Raw},
      {"default const X: u8 = S {}.x;", K::Raw},
      {"pub impl S {}", K::Raw},
      {"impl ~const T for S {}", K::Raw},
      {"macro_rules! {}", K::Macro},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TestSource src(c.text);
    Result<morvith::Vec<Item>> items = read_all(src);
    ASSERT_TRUE(items.ok()) << test::describe(src, items.error());
    // An item that ended too early would leave tokens behind, giving either a second item or an
    // error.
    ASSERT_EQ(items->size(), 1u);
    const Item& item = items->front();
    EXPECT_EQ(item.kind(), c.kind) << item_kind_name(item.kind());
    // `rest` holds the complete item here, visibility and final `;` included, whatever its kind.
    EXPECT_EQ(test::text_of(src, item.rest), canon(c.text));
    // The three accessors answer for their own kind alone and give null otherwise, so testing one
    // for null is as good as testing `kind()`.
    EXPECT_EQ(item.fn() != nullptr, c.kind == K::Fn);
    EXPECT_EQ(item.impl() != nullptr, c.kind == K::Impl);
    EXPECT_EQ(item.mod() != nullptr, c.kind == K::Mod);
  }
}

TEST(ReaderItem, ItemsFollowOneAnother) {
  // Each form ends where its grammar says, so the next item starts right after it.
  TestSource src(
      "m!{} n!(); fn f() {} const C: u8 = { 1 }; struct S(u8) where u8: X; impl T for S {} "
      "fn g(); static Z: u8 = 0;");
  // The ends differ by form: `m!{}` stops at its brace, `n!();` takes the semicolon, and the tuple
  // struct runs past its fields through the where clause to the `;`. A `;` left behind would stand
  // where the next item should start.
  Result<morvith::Vec<Item>> items = read_all(src);
  ASSERT_TRUE(items.ok()) << test::describe(src, items.error());
  morvith::Vec<ItemKind> kinds;
  for (const Item& i : *items) kinds.push_back(i.kind());
  EXPECT_EQ(kinds, (morvith::Vec<ItemKind>{ItemKind::Macro, ItemKind::Macro, ItemKind::Fn,
                                           ItemKind::Const, ItemKind::Struct, ItemKind::Impl,
                                           ItemKind::Raw, ItemKind::Static}));
}

// An item holds one of its modelled nodes at a time: copies, moves and moving one item over
// another of a different kind keep each node whole (the sanitizer builds check that nothing is
// leaked or destroyed twice).
TEST(ReaderItem, ItemsKeepTheirNodeThroughCopiesAndMoves) {
  TestSource src(
      "fn f(a: u8) {} impl S { fn g(&self) {} } mod m { fn h() {} } trait T { fn i(); } "
      "struct Z;");
  Result<morvith::Vec<Item>> read = read_all(src);
  ASSERT_TRUE(read.ok()) << test::describe(src, read.error());
  // Prints from the modelled nodes, not by copying the source, so equal text means the nodes'
  // contents survived. The items share one stream and come out in order.
  auto printed = [&src](const morvith::Vec<Item>& items) {
    OutStream out;
    Quote q(out);
    for (const Item& item : items) print_structured(q, item);
    return test::text_of(src, out);
  };
  // This must be taken before `*read` is moved from below.
  const std::string expected = printed(*read);

  // The copy has to come before the move on the next line, which gives up the contents of `*read`.
  morvith::Vec<Item> copy = *read;
  morvith::Vec<Item> moved = std::move(*read);
  EXPECT_EQ(printed(copy), expected);
  EXPECT_EQ(printed(moved), expected);
  ASSERT_EQ(copy.size(), 5u);
  // `&self` counts as an argument, so `g` has one. These lookups show that the copied nodes can
  // still be followed into their nested functions, modules and trait bodies.
  EXPECT_EQ(copy[1].impl()->items[0].fn->sig.args.size(), 1u);
  EXPECT_EQ(copy[2].mod()->items.size(), 1u);
  ASSERT_NE(copy[3].body(), nullptr);

  // Each item moved over one of another kind, around the ring.
  Item first = std::move(copy[0]);
  // Each slot takes its right neighbour, so a node of one kind is replaced by one of another.
  // `copy[0]` was saved first because the first step overwrites it. Fn, Impl, Mod, Trait, Struct
  // becomes Impl, Mod, Trait, Struct, and the last slot is filled next.
  for (size_t i = 0; i + 1 < copy.size(); ++i) copy[i] = std::move(copy[i + 1]);
  copy.back() = std::move(first);
  morvith::Vec<ItemKind> kinds;
  for (const Item& item : copy) kinds.push_back(item.kind());
  EXPECT_EQ(kinds, (morvith::Vec<ItemKind>{ItemKind::Impl, ItemKind::Mod, ItemKind::Trait,
                                           ItemKind::Struct, ItemKind::Fn}));
  EXPECT_EQ(copy.back().fn()->sig.args.size(), 1u);
  // Shuffling `copy` must leave the other vector as it was, nested contents included.
  EXPECT_EQ(printed(moved), expected);
}

TEST(ReaderItem, ImplBlockPieces) {
  // The block combines every optional part of an impl head with items of both sorts, modelled
  // functions and those kept as raw tokens.
  TestSource src(
      "#[a] default unsafe impl<'a, T: X> !Tr<T> for S<'a, T> where T: Y {\n"
      "  #![inner]\n"
      "  #[b] pub fn f(&self) {}\n"
      "  default fn g() -> u8 { 1 }\n"
      "  const C: u8 = 1;\n"
      "  type A = u8;\n"
      "  m!();\n"
      "  fn h();\n"
      "  default type B = u8;\n"
      "}");
  Result<Item> item = parse_item_stream(src.buffer(), src.top());
  ASSERT_TRUE(item.ok()) << test::describe(src, item.error());
  ASSERT_EQ(item->kind(), ItemKind::Impl);
  const ImplBlock& impl = *item->impl();
  EXPECT_EQ(item->attrs.size(), 1u);
  // `#[a] ` fills columns 1 to 5, so `default` starts at 6; its seven letters and a space put
  // `unsafe` at 14.
  EXPECT_EQ(src.at(impl.default_token->span()), "1:6");
  EXPECT_EQ(src.at(impl.unsafe_token->span()), "1:14");
  EXPECT_EQ(test::text_of(src, impl.generics.params_tokens), canon("<'a, T: X>"));
  ASSERT_TRUE(impl.bang.has_value());
  EXPECT_EQ(test::text_of(src, impl.trait_path), canon("Tr<T>"));
  EXPECT_TRUE(impl.for_token.has_value());
  EXPECT_EQ(test::text_of(src, impl.self_ty), canon("S<'a, T>"));
  EXPECT_EQ(test::text_of(src, impl.generics.where_clause), canon("where T: Y"));
  EXPECT_EQ(impl.inner_attrs.size(), 1u);
  // Only functions with a body are modelled.
  morvith::Vec<bool> fns;
  for (const ImplItem& i : impl.items) fns.push_back(i.fn.has_value());
  // `f` and `g` are the two modelled items. The constant, the types, the macro call and the
  // bodiless `h` have no `fn`, so code that walks `items` must test it before use.
  EXPECT_EQ(fns, (morvith::Vec<bool>{true, true, false, false, false, false, false}));
  const ImplItem& f = impl.items[0];
  EXPECT_EQ(f.attrs.size(), 1u);
  EXPECT_EQ(test::text_of(src, f.fn->vis.tokens), canon("pub"));
  EXPECT_FALSE(f.fn->default_token.has_value());
  EXPECT_EQ(test::text_of(src, f.tokens), canon("#[b] pub fn f(&self) {}"));
  // `default` belongs to the function and not to the block's own `default_token`. It stands on the
  // fourth line after two spaces, hence 4:3.
  EXPECT_EQ(src.at(impl.items[1].fn->default_token->span()), "4:3");
  EXPECT_EQ(test::text_of(src, impl.items[5].rest), canon("fn h();"));
  EXPECT_EQ(test::text_of(src, impl.items[6].rest), canon("default type B = u8;"));

  // Printed from its pieces, the block is its own tokens again.
  OutStream pieces, whole;
  // The attributes are stored on the item and not in the block, so they are printed separately and
  // first; printing `impl` alone would lose `#[a]`.
  Quote q(pieces);
  print(q, item->attrs);
  print(q, impl);
  Quote(whole).copy(src.top().tokens);
  EXPECT_EQ(test::text_of(src, pieces), test::text_of(src, whole));
}

TEST(ReaderItem, ImplHeads) {
  struct Case {
    const char* text;
    const char* params;
    const char* trait_path;
    const char* self_ty;
  };
  // A `<` after `impl` is ambiguous: in `impl<T> S<T>` it opens parameters, in `impl <T as Tr>::X`
  // it starts the self type. `impl<>` keeps its empty list as tokens. With no `for`, the type read
  // is the self type and the trait path stays empty.
  const Case cases[] = {
      {"impl S {}", "", "", "S"},
      {"impl<T> S<T> {}", "<T>", "", "S<T>"},
      {"impl <T as Tr>::X {}", "", "", "<T as Tr>::X"},
      {"impl<> Tr for () {}", "<>", "Tr", "()"},
      {"impl dyn Tr + Send {}", "", "", "dyn Tr + Send"},
      {"impl<F: Fn() -> u8> Tr<F> for Box<dyn Fn(u8) -> Vec<u8>> {}", "<F: Fn() -> u8>", "Tr<F>",
       "Box<dyn Fn(u8) -> Vec<u8>>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TestSource src(c.text);
    Result<Item> item = parse_item_stream(src.buffer(), src.top());
    ASSERT_TRUE(item.ok()) << test::describe(src, item.error());
    ASSERT_EQ(item->kind(), ItemKind::Impl);
    EXPECT_EQ(test::text_of(src, item->impl()->generics.params_tokens), canon(c.params));
    EXPECT_EQ(test::text_of(src, item->impl()->trait_path), canon(c.trait_path));
    EXPECT_EQ(test::text_of(src, item->impl()->self_ty), canon(c.self_ty));
  }
}

TEST(ReaderItem, ModulePieces) {
  TestSource src(
      "#[a] pub(crate) unsafe mod m { #![x] #![y] fn f() {} mod n { impl S {} } mod o; }");
  // This entry point accepts a module and nothing else, but gives the same `Item` as the general
  // one, with attributes on the item and the other pieces in its module node.
  Result<Item> item = parse_mod_stream(src.buffer(), src.top());
  ASSERT_TRUE(item.ok()) << test::describe(src, item.error());
  const ModItem& mod = *item->mod();
  EXPECT_EQ(test::text_of(src, mod.vis.tokens), canon("pub(crate)"));
  EXPECT_TRUE(mod.unsafe_token.has_value());
  EXPECT_EQ(mod.name.text, "m");
  ASSERT_TRUE(mod.body.has_value());
  EXPECT_EQ(mod.inner_attrs.size(), 2u);
  ASSERT_EQ(mod.items.size(), 3u);
  EXPECT_EQ(mod.items[0].kind(), ItemKind::Fn);
  ASSERT_EQ(mod.items[1].kind(), ItemKind::Mod);
  ASSERT_EQ(mod.items[1].mod()->items.size(), 1u);
  EXPECT_EQ(mod.items[1].mod()->items[0].kind(), ItemKind::Impl);
  // A module has either a body or a semicolon. `mod o;` has no body, so its empty `items` says
  // nothing about what the module contains.
  EXPECT_TRUE(mod.items[2].mod()->semi.has_value());
  EXPECT_FALSE(mod.items[2].mod()->body.has_value());
  // The span starts at the outer attribute, not at `pub` or `mod`.
  EXPECT_EQ(src.at(item->span()), "1:1");
}

TEST(ReaderItem, AttributeShapes) {
  using S = Attribute::Shape;
  struct Case {
    const char* attr;
    bool inner;
    S shape;
    const char* path;
    bool has_arguments;
    const char* rest;  // List: the group; NameValue: the value
  };
  // The token after the path decides the shape: a group of any delimiter gives a list, `=` gives a
  // name and value, and nothing leaves a bare path. The angle arguments of `test::<u8>` belong to
  // the path, so its shape is still `Path`. The value runs to the end of the brackets, as
  // `concat!("a", "b")` shows.
  const Case cases[] = {
      {"#[test]", false, S::Path, "test", false, ""},
      {"#[rustfmt::skip]", false, S::Path, "rustfmt::skip", false, ""},
      {"#[::a::b]", false, S::Path, "::a::b", false, ""},
      {"#[r#test]", false, S::Path, "r#test", false, ""},
      {"#[test::<u8>]", false, S::Path, "test::<u8>", true, ""},
      {"#[allow(dead_code)]", false, S::List, "allow", false, "(dead_code)"},
      {"#[a[b]]", false, S::List, "a", false, "[b]"},
      {"#[a{b}]", false, S::List, "a", false, "{b}"},
      {"#[unsafe(no_mangle)]", false, S::List, "unsafe", false, "(no_mangle)"},
      {"#[doc = \"x\"]", false, S::NameValue, "doc", false, "\"x\""},
      {"#[path = concat!(\"a\", \"b\")]", false, S::NameValue, "path", false,
       "concat!(\"a\", \"b\")"},
      {"#![allow(x)]", true, S::List, "allow", false, "(x)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attr);
    TestSource src(c.attr);
    Cursor cursor = src.cursor();
    // Inner and outer attributes have separate readers, so the caller must know which it expects.
    // The end-of-input check below shows that the chosen one took the whole text.
    auto attrs = c.inner ? parse_inner_attrs(cursor) : parse_outer_attrs(cursor);
    ASSERT_TRUE(attrs.ok()) << test::describe(src, attrs.error());
    ASSERT_EQ(attrs->size(), 1u);
    EXPECT_TRUE(cursor.at_end());
    const Attribute& a = attrs->front();
    EXPECT_EQ(a.is_inner(), c.inner);
    EXPECT_EQ(a.shape, c.shape);
    EXPECT_EQ(test::text_of(src, a.path.tokens), canon(c.path));
    EXPECT_EQ(a.path.segments.back().has_arguments, c.has_arguments);
    // Each shape fills its own field, so the one to compare is chosen by shape; a bare path has
    // neither and is compared with an empty string.
    std::string rest = c.shape == S::List        ? test::text_of(src, Tokens{a.list_group})
                       : c.shape == S::NameValue ? test::text_of(src, a.value)
                                                 : "";
    EXPECT_EQ(rest, canon(c.rest));
    EXPECT_EQ(src.at(a.span()), "1:1");
    OutStream printed;
    Quote q(printed);
    print(q, a);
    // Printing from the pieces must restore the `#`, the `!` of an inner attribute and the
    // brackets, none of which are in `path`, `list_group` or `value`.
    EXPECT_EQ(test::text_of(src, printed), canon(c.attr));
  }
  // Doc comments arrive as `doc` name-value attributes.
  TestSource doc("/// hi\nfn f() {}");
  Result<Item> item = parse_item_stream(doc.buffer(), doc.top());
  ASSERT_TRUE(item.ok());
  ASSERT_EQ(item->attrs.size(), 1u);
  // The comment becomes an ordinary attribute on the item, so code that counts or filters
  // attributes meets documentation as well.
  EXPECT_EQ(item->attrs[0].shape, S::NameValue);
  EXPECT_EQ(item->attrs[0].path.segments[0].ident.text, "doc");
}

TEST(ReaderItem, Visibilities) {
  const char* const cases[] = {
      "", "pub", "pub(crate)", "pub(self)", "pub(super)", "pub(in crate::a)", "pub(in super)"};
  for (const char* vis : cases) {
    SCOPED_TRACE(vis);
    std::string text = std::string(vis) + " fn f() {}";
    TestSource src(text);
    Result<Item> item = parse_item_stream(src.buffer(), src.top());
    ASSERT_TRUE(item.ok()) << test::describe(src, item.error());
    // The restriction in parentheses is part of the visibility, including the `in` form with a
    // path. The empty case leaves no tokens and is the one that counts as private.
    EXPECT_EQ(test::text_of(src, item->fn()->vis.tokens), canon(vis));
    EXPECT_EQ(item->fn()->vis.is_private(), *vis == '\0');
  }
}

TEST(ReaderItem, DeepReadsTraitAndExternBodies) {
  // Both bodies mix functions with other items, and the trait also has an inner attribute, which
  // must be kept apart from `f`.
  TestSource src("trait T { #![a] fn f(); fn g() {} const C: u8; } extern { fn h(); type X; }");
  Result<morvith::Vec<Item>> items = read_all(src);
  ASSERT_TRUE(items.ok()) << test::describe(src, items.error());
  ASSERT_EQ(items->size(), 2u);
  const ItemBody& t = *(*items)[0].body();
  EXPECT_EQ(t.inner_attrs.size(), 1u);
  morvith::Vec<ItemKind> kinds;
  for (const Item& i : t.items) kinds.push_back(i.kind());
  // The same rule holds inside a trait as at the top level: `fn f();` has no body and is `Raw`,
  // while `g` has one and is `Fn`.
  EXPECT_EQ(kinds, (morvith::Vec<ItemKind>{ItemKind::Raw, ItemKind::Fn, ItemKind::Const}));
  // `head` stops before the braces, so the head, inner attributes and items together describe the
  // trait without overlap.
  EXPECT_EQ(test::text_of(src, t.head), canon("trait T"));
  EXPECT_EQ((*items)[1].body()->items.size(), 2u);
  // Without deep reading the bodies are single token trees.
  Result<morvith::Vec<Item>> shallow = read_all(src, false);
  ASSERT_TRUE(shallow.ok());
  ASSERT_EQ(shallow->size(), 2u);
  // A null body therefore does not mean an empty one; it can also mean that the items were read
  // with `deep` off.
  EXPECT_EQ((*shallow)[0].body(), nullptr);
}

TEST(ReaderItem, Errors) {
  struct Case {
    const char* text;
    const char* error;
  };
  // Each string ends in the line and column of the error. Running out at the top level gives 0:0,
  // but running out inside a group gives its closing delimiter: in `fn f(x) {}` the `:` is missed
  // at the `)` in column 7, and in `mod m { fn }` the name is missed at the `}` in column 12. A
  // wrong token is reported at its own place, as with the `;` in column 16 of `type A = Vec<u8;`.
  const Case cases[] = {
      {"", "unexpected end of input, expected item @0:0"},
      {"x", "expected item @1:1"},
      {"fn", "unexpected end of input, expected identifier @0:0"},
      {"fn f", "unexpected end of input, expected parentheses @0:0"},
      {"fn f() -> {}", "expected type @1:11"},
      {"fn f(x) {}", "unexpected end of input, expected `:` @1:7"},
      {"fn f(a | b: u8) {}", "expected `:` @1:8"},
      {"fn f() {} x", "unexpected token @1:11"},
      {"fn f() x", "expected `{` or `;` @1:8"},
      {"struct", "unexpected end of input, expected identifier @0:0"},
      {"struct S(u8)", "unexpected end of input, expected `;` @0:0"},
      {"impl {}", "expected type @1:6"},
      {"impl !T {}", "expected `for` @1:9"},
      {"#[] fn f() {}", "unexpected end of input, expected identifier @1:3"},
      {"#[a b] fn f() {}", "unexpected token @1:5"},
      {"#[a =] fn f() {}", "unexpected end of input, expected expression @1:6"},
      {"const X: u8 = ;", "expected expression @1:15"},
      {"const X = 1;", "expected `:` @1:9"},
      {"mod m", "unexpected end of input, expected `{` or `;` @0:0"},
      {"mod m { fn }", "unexpected end of input, expected identifier @1:12"},
      {"m!()", "unexpected end of input, expected `;` @0:0"},
      {"fn f<T: >() where T: Fn(u8) -> {}", "expected type @1:32"},
      {"type A = Vec<u8;", "expected `,` or `>` @1:16"},
      {"fn f(x: *u8) {}", "expected `mut` or `const` @1:10"},
      {"pub(in) fn f() {}", "unexpected end of input, expected identifier @1:7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TestSource src(c.text);
    Result<Item> item = parse_item_stream(src.buffer(), src.top());
    // `error()` is read below, so a case that unexpectedly parses must stop the test here.
    ASSERT_FALSE(item.ok());
    EXPECT_EQ(test::describe(src, item.error()), c.error);
  }
}

TEST(ReaderItem, ModStreamRefusesOtherItemsAfterVisibilityAndUnsafe) {
  struct Case {
    const char* text;
    const char* error;
  };
  // Attributes, visibility and `unsafe` are read first, so the error names the token after them:
  // in `pub unsafe fn f() {}` that is `fn` in column 12. The last case is a valid module followed
  // by another, refused because the stream must hold exactly one.
  const Case cases[] = {
      {"pub unsafe fn f() {}", "expected `mod` @1:12"},
      {"unsafe impl T for S {}", "expected `mod` @1:8"},
      {"#[a] pub(crate) struct S;", "expected `mod` @1:17"},
      {"#[a]", "unexpected end of input, expected `mod` @0:0"},
      {"mod m {} mod n {}", "unexpected token @1:10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TestSource src(c.text);
    Result<Item> item = parse_mod_stream(src.buffer(), src.top());
    ASSERT_FALSE(item.ok());
    // Message and position are compared as one string, so an error with the right words at the
    // wrong token fails too.
    EXPECT_EQ(test::describe(src, item.error()), c.error);
  }
}

}  // namespace
}  // namespace morvith::syntax
