// Generic parameters, where clauses, the four generic forms, and types whose tokens look like
// they end a list early: `<`, `>`, `->`, `>>`, `>=`, braces and closures' `|`.
#include <gtest/gtest.h>

#include <string>

#include "harness/read.h"
#include "syntax/printer.h"
#include "syntax/reader.h"

namespace morvith::syntax {
namespace {

using test::canon;
using test::TestSource;

TEST(ReaderGenerics, ParametersAndTheirPieces) {
  using K = GenericParam::Kind;
  // The text holds `>>` twice: in `Into<Vec<u8>>` it closes two lists, while in `{ 2 >> 1 }` it is
  // a shift inside a group and closes nothing.
  TestSource src(
      "fn f<#[a] 'a: 'b + 'c, T: Clone + Into<Vec<u8>> = Vec<u8>, const N: usize = { 2 >> 1 }, "
      "U>() {}");
  Result<Item> item = parse_item_stream(src.buffer(), src.top());
  ASSERT_TRUE(item.ok()) << test::describe(src, item.error());
  const Generics& g = item->fn()->sig.generics;
  struct Want {
    K kind;
    size_t attrs;
    const char* name;
    const char* declaration;
    const char* tokens;
  };
  // `declaration` is `tokens` without the default, so `T` loses `= Vec<u8>` and `N` loses its
  // braces. Bounds, attributes and the `const` keyword stay in both, while `name` is the bare
  // name.
  const Want want[] = {
      {K::Lifetime, 1, "'a", "#[a] 'a: 'b + 'c", "#[a] 'a: 'b + 'c"},
      {K::Type, 0, "T", "T: Clone + Into<Vec<u8>>", "T: Clone + Into<Vec<u8>> = Vec<u8>"},
      {K::Const, 0, "N", "const N: usize", "const N: usize = { 2 >> 1 }"},
      {K::Type, 0, "U", "U", "U"},
  };
  // The loop below indexes both arrays up to 3, so a wrong count has to end the test here.
  ASSERT_EQ(g.params.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(g.params[i].kind, want[i].kind);
    EXPECT_EQ(g.params[i].attrs.size(), want[i].attrs);
    EXPECT_EQ(test::text_of(src, g.params[i].name), canon(want[i].name));
    EXPECT_EQ(test::text_of(src, g.params[i].declaration), canon(want[i].declaration));
    EXPECT_EQ(test::text_of(src, g.params[i].tokens), canon(want[i].tokens));
  }
  EXPECT_EQ(src.at(g.lt->span()), "1:5");
}

TEST(ReaderGenerics, FourForms) {
  struct Case {
    const char* generics;  // written as `fn f GENERICS () WHERE {}`
    const char* where;
    const char* declaration;
    const char* arguments;
    const char* turbofish;  // `::` is a joint `:` then an alone `:`
  };
  // The mixed case shows what each form does: the declaration moves `'a` and `'b` ahead of `T` and
  // drops the defaults `= u8` and `= 3`, the arguments keep names alone, and the turbofish leaves
  // lifetimes out. With nothing but lifetimes the turbofish is therefore empty, and `<>` prints
  // nothing in any form.
  const Case cases[] = {
      {"", "", "", "", ""},
      {"<>", "", "", "", ""},
      {"<'a, T: Clone, const N: usize>", "where T: Default", "<'a, T: Clone, const N: usize>",
       "<'a, T, N>", ":: <T, N>"},
      {"<T = u8, 'a: 'b, 'b, const N: usize = 3, U: Fn() -> T>", "",
       "<'a: 'b, 'b, T, const N: usize, U: Fn() -> T>", "<'a, 'b, T, N, U>", ":: <T, N, U>"},
      {"<'a, 'b>", "where 'a: 'b,", "<'a, 'b>", "<'a, 'b>", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.generics);
    std::string text = std::string("fn f") + c.generics + "() " + c.where + " {}";
    TestSource src(text);
    Result<Item> item = parse_item_stream(src.buffer(), src.top());
    ASSERT_TRUE(item.ok()) << test::describe(src, item.error());
    const Generics& g = item->fn()->sig.generics;
    // The four printers share one signature, so each can be passed in here. A new stream per call
    // keeps one form's tokens out of the next.
    auto form = [&](void (*print_form)(Quote&, const Generics&)) {
      OutStream out;
      Quote q(out);
      print_form(q, g);
      return test::text_of(src, out);
    };
    EXPECT_EQ(form(print_generics_declaration), canon(c.declaration));
    EXPECT_EQ(form(print_generics_arguments), canon(c.arguments));
    EXPECT_EQ(form(print_generics_turbofish), canon(c.turbofish));
    EXPECT_EQ(form(print_where_clause), canon(c.where));
  }
}

TEST(ReaderGenerics, FormsKeepInputSpansAndAddCallSiteTokens) {
  TestSource src("fn f<'a, T>() {}");
  Result<Item> item = parse_item_stream(src.buffer(), src.top());
  ASSERT_TRUE(item.ok());
  OutStream out;
  Quote q(out);
  print_generics_turbofish(q, item->fn()->sig.generics);
  // `::` added, then `<` `T` `>` copied.
  ASSERT_EQ(out.records.size(), 5u);
  // `::` is two records, the first joint so that the pair reads as one operator. `'a` and its
  // comma are gone, which leaves 2 + 3 = 5 records.
  EXPECT_EQ(out.records[0].kind, OutToken::Kind::Punct);
  EXPECT_EQ(out.records[0].spacing, Spacing::Joint);
  EXPECT_EQ(out.records[0].span, kCallSite);
  EXPECT_EQ(out.records[1].spacing, Spacing::Alone);
  for (size_t i = 2; i < 5; ++i) EXPECT_EQ(out.records[i].kind, OutToken::Kind::Copy);

  OutStream decl;
  Quote d(decl);
  print_generics_declaration(d, item->fn()->sig.generics);
  // `<` `'` `a` `,` `T` `>`: the comma is added at the call site.
  ASSERT_EQ(decl.records.size(), 6u);
  // A lifetime takes two records, `'` and `a`, so the separator lands at index 3. It is a new
  // punctuation record even though the input has a comma in the same place.
  EXPECT_EQ(decl.records[3].kind, OutToken::Kind::Punct);
  EXPECT_EQ(decl.records[3].ch, ',');
  EXPECT_EQ(decl.records[3].span, kCallSite);
}

TEST(ReaderGenerics, TypesDelimitedWhereTokensMislead) {
  // The brace groups hide `>>`, `<`, `>` and commas that must not affect the list around them, and
  // the `>` of each `->` must not close one. `Assoc<'a> = u8` and `Item: Clone` put `=` and `:`
  // inside a list.
  const char* const types[] = {
      "Vec<Vec<u8>>",
      "Vec<Vec<Vec<u8>>>",
      "Box<dyn Fn(u8) -> Vec<u8> + Send + 'static>",
      "impl FnMut(&mut u8) -> Option<Box<dyn Fn() -> u8>>",
      "S<{ N >> 1 }, { |a: u8, b: u8| a < b }>",
      "S<3, -1, 'c', true, { N }>",
      "[u8; { |x: u8| x > 1; 3 }]",
      "<T as Iterator<Item = Vec<u8>>>::Item",
      "<[u8]>::Output",
      "impl Iterator<Item: Clone, Assoc<'a> = u8>",
      "Vec::<u8>",
      "&'a mut (dyn for<'b> Fn(&'b u8) + Send)",
      "*const [u8]",
      "unsafe extern \"C\" fn(u8, ...) -> !",
      "for<'a> fn(x: &'a u8, _: u8) -> &'a u8",
      "fn(mut x: u8, (a, b): (u8, u8), Vec<u8>)",
      "impl Sized + use<'a, T>",
      "(u8,)",
      "()",
      "_",
      "m!(a, b)",
      "&&u8",
      "T::Assoc<u8>",
      "dyn ::std::any::Any",
  };
  for (const char* ty : types) {
    SCOPED_TRACE(ty);
    // Each type is read in two settings, as an argument ended by a comma and as an output ended by
    // the body's `{`. A type that took one token too many would swallow the comma or the body.
    std::string text = std::string("fn f(x: ") + ty + ", y: u8) -> " + ty + " {}";
    TestSource src(text);
    Result<Item> item = parse_item_stream(src.buffer(), src.top());
    ASSERT_TRUE(item.ok()) << test::describe(src, item.error());
    const Signature& sig = item->fn()->sig;
    ASSERT_EQ(sig.args.size(), 2u);
    EXPECT_EQ(test::text_of(src, sig.args[0].ty), canon(ty));
    EXPECT_EQ(test::text_of(src, sig.output), canon(std::string("-> ") + ty));
  }
}

TEST(ReaderGenerics, GreaterThanSplitsWhereATypeEnds) {
  // `>=`, `>>=` and `>>` are single characters to the reader: a bound ends at its `>` and the
  // `=` starts the default.
  const char* const texts[] = {
      "struct S<T: X<u8>= u8>;", "struct S<T: X<Y<u8>>= u8>;",
      "struct S<T=Vec<u8>>;",    "fn f<T>() where T: Fn() -> u8, Vec<T>: X<u8>{}",
      "type A<T> = X<T>;",
  };
  // A successful parse is the whole check, because leftover tokens are an error. In `T: X<Y<u8>>=
  // u8>` the first two `>` close `Y` and `X`, `=` starts the default, and the last `>` closes the
  // parameters.
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    TestSource src(text);
    Result<Item> item = parse_item_stream(src.buffer(), src.top());
    ASSERT_TRUE(item.ok()) << test::describe(src, item.error());
  }
}

}  // namespace
}  // namespace morvith::syntax
