// unsafe_target_feature_specialize: its argument grammar, and one module copy per argument.
#include <gtest/gtest.h>

#include "harness/expansion.h"
#include "specialize/args.h"

namespace morvith::testing {
namespace {

// The attribute text before the arguments is 35 characters: arguments start at column 36.
std::string use(const std::string& args, const std::string& item = "mod m {}") {
  // The item follows `)] `, so it starts three columns after the arguments end: with `"a"` in
  // columns 36 to 38, it starts at column 42. Changing this wrapper shifts the expected positions
  // throughout the tests below.
  return "#[unsafe_target_feature_specialize(" + args + ")] " + item;
}

struct ArgCase {
  const char* name;
  const char* args;
  // Line and column, then the message. `0:0` stands where the error has no place in the input.
  const char* error;
};

class ArgumentErrors : public ::testing::TestWithParam<ArgCase> {};

// Each case keeps the default `mod m {}`, a valid item, so the error can only come from the
// arguments.
TEST_P(ArgumentErrors, ReportAtTheirAnchor) {
  EXPECT_EQ(expand(use(GetParam().args)).error(), GetParam().error);
}

// Columns count on from 36: in `"a",,"b"` the literal takes 36 to 38 and the first comma 39, so
// the second comma is refused at 40. Input that ends inside parentheses is reported at the closing
// one, as `conditional()` shows with 48, but a bare `conditional` has no closing token to point at
// and gives `0:0`.
const ArgCase kArgErrors[] = {
    {"StrayComma", ",", "1:36 expected string literal"},
    {"EmptyBetweenCommas", "\"a\",,\"b\"", "1:40 expected string literal"},
    {"MissingComma", "\"a\" \"b\"", "1:40 expected `,`"},
    {"OtherIdentifier", "cond(\"a\", x)", "1:36 expected string literal"},
    {"RawKeywordIsNotTheKeyword", "r#conditional(\"a\", x)", "1:36 expected string literal"},
    {"Number", "1", "1:36 expected string literal"},
    {"KeywordAtEnd", "conditional", "0:0 unexpected end of input, expected parentheses"},
    {"KeywordThenLiteral", "conditional \"a\"", "1:48 expected parentheses"},
    {"KeywordThenBrackets", "conditional[\"a\", x]", "1:47 expected parentheses"},
    {"EmptyParentheses", "conditional()", "1:48 unexpected end of input, expected string literal"},
    {"IdentInParentheses", "conditional(a, x)", "1:48 expected string literal"},
    {"ByteStringInParentheses", "conditional(b\"a\", x)", "1:48 expected string literal"},
    {"LiteralAloneInParentheses", "conditional(\"a\")", "1:51 expected `,`"},
    {"LiteralThenToken", "conditional(\"a\" x)", "1:52 expected `,`"},
    {"ConditionalThenLiteral", "conditional(\"a\", x) \"b\"", "1:56 expected `,`"},
    {"ArgumentsBeforeItem", "1", "1:36 expected string literal"},
};

// The case name becomes part of the test name, so it must be unique in the table and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(All, ArgumentErrors, ::testing::ValuesIn(kArgErrors),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SpecializeArguments, ArgumentErrorWinsOverItemError) {
  EXPECT_EQ(expand(use("1", "fn f() {}")).error(), "1:36 expected string literal");
}

// The error points past what may precede `mod`: in the first item, starting at column 42, `#[x]`,
// `pub` and `unsafe` are accepted and `fn` at 58 is refused.
TEST(SpecializeArguments, ItemMustBeAModule) {
  EXPECT_EQ(expand(use("\"a\"", "#[x] pub unsafe fn f() {}")).error(), "1:58 expected `mod`");
  EXPECT_EQ(expand(use("\"a\"", "unsafe impl T for S {}")).error(), "1:49 expected `mod`");
}

// The last argument is a string that merely spells the keyword, and the list ends in a comma; both
// must be accepted.
TEST(SpecializeArguments, FormsAndTheirPieces) {
  Expanded e =
      expand(use("\"a\", conditional(\"b\", x, y), conditional(\"c\",), \"conditional\","));
  ASSERT_EQ(e.error(), "");
  // Parse the same arguments directly to see the pieces.
  syntax::LexError err;
  auto src = syntax::LexedSource::lex(
      "\"a\", conditional(\"b\", x, y), conditional(\"c\",), \"conditional\",", &err);
  ASSERT_TRUE(src);
  syntax::TokenBuffer buffer(*src);
  syntax::Cursor c(buffer, src->top());
  auto args = SpecializeArgs::parse(c);
  ASSERT_TRUE(args.ok());
  ASSERT_EQ(args->args.size(), 4u);
  // A null condition means a plain literal argument.
  EXPECT_EQ(args->args[0].condition(), nullptr);
  EXPECT_EQ(args->args[0].lit().text, "\"a\"");
  ASSERT_NE(args->args[1].condition(), nullptr);
  EXPECT_EQ(args->args[1].lit().text, "\"b\"");
  EXPECT_EQ(args->args[1].condition()->size(), 3u);  // x , y
  // `conditional("c",)` has a condition with no tokens, which must stay distinct from having none:
  // the copy still gets a `#[cfg()]`.
  ASSERT_NE(args->args[2].condition(), nullptr);
  EXPECT_TRUE(args->args[2].condition()->empty());
  EXPECT_EQ(args->args[3].condition(), nullptr);
  EXPECT_EQ(args->args[3].lit().text, "\"conditional\"");
  EXPECT_STREQ(kw::conditional::display(), "`conditional`");
}

struct CopyCase {
  const char* name;
  const char* args;
  const char* item;
  const char* expected;
};

class Copies : public ::testing::TestWithParam<CopyCase> {};

TEST_P(Copies, AreNamedAndGatedPerArgument) {
  // The expected text goes through `canonical` too, so the table can space its source freely.
  EXPECT_EQ(expand(use(GetParam().args, GetParam().item)).text(), canonical(GetParam().expected));
}

// A copy's name is the module name, `_`, then the literal's value with spaces removed and `,`, `.`
// and `-` turned into `_`: `"avx2, fma"` on `kernel` gives `kernel_avx2_fma`. Escapes are decoded
// first, so `\x61vx2` names the same copy as `avx2`, and equal names are not merged. An item under
// `#[for_target_feature("fma")]` remains only in copies listing `fma`, without that attribute. The
// `#[cfg]` goes after the module's own outer attributes.
const CopyCase kCopies[] = {
    {"NoArgumentsNoOutput", "", "mod m { fn f() {} }", ""},
    {"WorkedExample", "\"sse2\", \"avx2, fma\", conditional(\"fma\", unix)",
     "#[doc = \"k\"] pub mod kernel { #[for_target_feature(\"fma\")] struct F; }",
     "#[doc = \"k\"] pub mod kernel_sse2 {} #[doc = \"k\"] pub mod kernel_avx2_fma { struct F; }"
     " #[doc = \"k\"] #[cfg(unix)] pub mod kernel_fma { struct F; }"},
    {"SpacesRemovedEmptyPiecesKept", "\" avx 2 \", \"a,,b\", \"a,\", \"\"", "mod m;",
     "mod m_avx2; mod m_a__b; mod m_a_; mod m_;"},
    {"ValueNotSourceText", "r\"avx2\", \"\\x61vx2\"", "mod m;", "mod m_avx2; mod m_avx2;"},
    {"ConditionTokensAsWritten", "conditional(\"a\",), conditional(\"b\", x, y,)", "mod m;",
     "#[cfg()] mod m_a; #[cfg(x, y,)] mod m_b;"},
    {"RawModuleName", "\"avx2\"", "mod r#m {}", "mod m_avx2 {}"},
    {"DotsAndDashesBecomeUnderscores", "\"sse4.1\", \"avx2,sse4.2\", \"bulk-memory\"", "mod m;",
     "mod m_sse4_1; mod m_avx2_sse4_2; mod m_bulk_memory;"},
    {"InnerAttributesStayInside", "conditional(\"a\", unix)", "#[x] mod m { #![y] }",
     "#[x] #[cfg(unix)] mod m_a { #![y] }"},
};

INSTANTIATE_TEST_SUITE_P(All, Copies, ::testing::ValuesIn(kCopies),
                         [](const auto& info) { return std::string(info.param.name); });

// The literal opens at column 48, after `conditional(`, and is 11 characters long with its quotes,
// which puts `unix` at 61 after the comma and space.
TEST(Copies, FeatureLiteralAndSpans) {
  Expanded e = expand(
      "#[unsafe_target_feature_specialize(conditional(\"avx2, fma\", unix))]\n"
      "mod m { fn f() {} }");
  // rustc refuses a feature name with a space: the copy's functions get the features joined by
  // `,`, on the argument literal's span.
  EXPECT_NE(e.text().find(canonical("#[target_feature(enable = \"avx2,fma\")]")),
            std::string::npos);
  EXPECT_EQ(position_of(e, "\"avx2,fma\""), "1:48");
  EXPECT_EQ(position_of(e, "m_avx2_fma"), "2:5");  // the module name's span
  EXPECT_EQ(position_of(e, "cfg"), "1:48");        // the argument literal's span
  EXPECT_EQ(position_of(e, "unix"), "1:61");
  EXPECT_EQ(position_of(e, "#"), "0:0");
}

// The comma-separated list is split into one `target_feature` predicate per feature inside `all`,
// and the condition `unix` is not repeated there.
TEST(Copies, TestsAreGatedOnEachFeatureOfTheCopy) {
  Expanded e = expand(
      "#[unsafe_target_feature_specialize(conditional(\"avx2, fma\", unix))]\n"
      "mod m { #[test] fn t() {} }");
  EXPECT_NE(e.text().find(canonical(
                "#[cfg(all(target_feature = \"avx2\", target_feature = \"fma\"))] #[test]")),
            std::string::npos);
  EXPECT_EQ(position_of(e, "\"fma\""), "1:48");  // the argument literal's span
}

// With no space to remove, the function's attribute reuses the argument's own token, so even the
// raw string prefix survives.
TEST(Copies, LiteralWithoutSpacesIsEmittedAsWritten) {
  Expanded e = expand(use("r\"avx2,fma\"", "mod m { fn f() {} }"));
  EXPECT_EQ(position_of(e, "r\"avx2,fma\""), "1:36");
}

// Only `.` is mapped here; `+` is kept and makes the name invalid. The error takes the place of
// that one copy, so `mod m_avx2;` still follows it.
TEST(Copies, InvalidCopyNameIsAnErrorAtItsLiteralOthersStillEmitted) {
  Expanded e = expand(use("\"sse4.1+x\", \"avx2\"", "mod m;"));
  EXPECT_EQ(e.text(),
            canonical("::core::compile_error!{\"the module copy name `m_sse4_1+x` is not a valid "
                      "identifier\"} mod m_avx2;"));
  EXPECT_EQ(e.error(), "1:36 the module copy name `m_sse4_1+x` is not a valid identifier");
}

TEST(Copies, FeatureTextsMustBeAsciiInCopyNames) {
  // Letters outside ASCII would pass as identifier characters, but a copy name takes only ASCII
  // from the features, so that every name the engine emits is valid on any compiler version.
  EXPECT_EQ(expand(use("\"\u00e9\"", "mod m;")).error(),
            "1:36 the module copy name `m_\u00e9` is not a valid identifier");
}

// The mapping of `.` to `_` serves the name alone: both the match against `for_target_feature` and
// the emitted `enable` value use `sse4.1`.
TEST(Copies, FeatureTextsKeepTheirDotsOutsideTheName) {
  Expanded e = expand(use("\"sse4.1\"", "mod m { #[for_target_feature(\"sse4.1\")] fn f() {} }"));
  EXPECT_NE(e.text().find(canonical("#[target_feature(enable = \"sse4.1\")]")), std::string::npos);
  EXPECT_NE(e.text().find("mod m_sse4_1"), std::string::npos);
}

// Each copy processes the module body separately, so one fault yields as many errors as there are
// arguments. `error()` then returns the word `several`, and `errors()` lists them.
TEST(Copies, FaultInTheModuleIsReportedOncePerCopy) {
  Expanded e = expand(use("\"a\", \"b\"", "mod m { const fn f() {} }"));
  EXPECT_EQ(e.error(), "several");
  // One error for each copy, both at the function's `const`.
  const std::string refusal = "1:55 unsupported by #[unsafe_target_feature(...)]";
  EXPECT_EQ(e.errors(), (morvith::Vec<std::string>{refusal, refusal}));
}

}  // namespace
}  // namespace morvith::testing
