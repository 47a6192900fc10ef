// The entry of `unsafe_target_feature`: its argument is read first, then the item goes to its
// transformation; any other item at the top level is refused.
#include <gtest/gtest.h>

#include "harness/expansion.h"

namespace morvith::testing {
namespace {

class EntryRejections : public ::testing::TestWithParam<ErrorCase> {};

// The error is compared whole, so a moved position fails a case just as a changed message does.
TEST_P(EntryRejections, ReportAtTheirAnchor) {
  EXPECT_EQ(expand(GetParam().source).error(), GetParam().error);
}

const ErrorCase kTopLevelItems[] = {
    {"StructAtTopLevel", "#[unsafe_target_feature(\"avx2\")]\n#[derive(Clone)] pub struct S;",
     UNSUPPORTED_AT("2:1")},
    {"PubTraitAtTopLevel", "#[unsafe_target_feature(\"avx2\")]\npub trait T {}",
     UNSUPPORTED_AT("2:1")},
    {"BodilessFnAtTopLevel", "#[unsafe_target_feature(\"avx2\")]\nfn f();", UNSUPPORTED_AT("2:1")},
    {"MacroAtTopLevel", "#[unsafe_target_feature(\"avx2\")]\nmacro_rules! m { () => {} }",
     UNSUPPORTED_AT("2:1")},
};

// `#[unsafe_target_feature(` takes 24 columns, so an argument starts at 25; `"avx2"` ends at 30,
// which puts the comma at 31. For `GroupAtOpen`, 25 is the inner parenthesis, not the string in
// it. With no argument there is no token to point at, hence `0:0`.
const ErrorCase kArguments[] = {
    {"NoArgument", "#[unsafe_target_feature]\nfn f() {}",
     "0:0 unexpected end of input, expected string literal"},
    {"EmptyArgument", "#[unsafe_target_feature()]\nfn f() {}",
     "0:0 unexpected end of input, expected string literal"},
    {"IdentArgument", "#[unsafe_target_feature(avx2)] fn f() {}", "1:25 expected string literal"},
    {"ByteString", "#[unsafe_target_feature(b\"avx2\")] fn f() {}", "1:25 expected string literal"},
    {"NegativeNumber", "#[unsafe_target_feature(-1)] fn f() {}", "1:25 expected string literal"},
    {"GroupAtOpen", "#[unsafe_target_feature((\"avx2\"))] fn f() {}",
     "1:25 expected string literal"},
    {"SecondLiteral", "#[unsafe_target_feature(\"avx2\", \"fma\")] fn f() {}",
     "1:31 unexpected token"},
    {"TrailingComma", "#[unsafe_target_feature(\"avx2\",)] fn f() {}", "1:31 unexpected token"},
};

INSTANTIATE_TEST_SUITE_P(TopLevel, EntryRejections, ::testing::ValuesIn(kTopLevelItems), case_name);
// The prefix keeps the two tables apart in the test names, though both run the same test body.
INSTANTIATE_TEST_SUITE_P(Arguments, EntryRejections, ::testing::ValuesIn(kArguments), case_name);

TEST(Entry, ArgumentIsReadBeforeTheItem) {
  // Streams as rustc hands them over: the argument `1` and a malformed item.
  EXPECT_EQ(expand_streams(false, "(1) (struct)").error(), "1:2 expected string literal");
  // A string argument lets the reading go on to the item, whose tokens end after `struct`. The
  // same item stood in the case above, but there the argument's error won.
  EXPECT_EQ(expand_streams(false, "(\"a\") (struct)").error(),
            "0:0 unexpected end of input, expected identifier");
  EXPECT_EQ(expand_streams(true, "(1) (struct)").error(), "1:2 expected string literal");
}

}  // namespace
}  // namespace morvith::testing
