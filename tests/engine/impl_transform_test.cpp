// Impl blocks: items in place, only functions with bodies change, refusals at their anchors.
#include <gtest/gtest.h>

#include "harness/expansion.h"

namespace morvith::testing {
namespace {

// `f` has a body, so it becomes an inlined wrapper around `_impl_f`. An item nested in a method
// can use neither the generics of the surrounding impl nor its `Self`, so the helper trait
// `__Impl_f__` and its impl restate `<T>` and `where T: Copy`. `g` is already unsafe and just
// gains the target feature attribute.
TEST(ImplBlocks, ItemsStayInOrderAndOnlyFunctionsWithBodiesChange) {
  Expanded e = expand(R"(#[unsafe_target_feature("avx2")]
    #[derive(Debug)] impl<T> Tr<T> for S<T> where T: Copy { #![allow(unused)]
      const A: u8 = 1; fn f() {} type T = u8; fn needs_body(); m!(); unsafe fn g() {} })");
  EXPECT_EQ(e.text(),
            canonical(R"(#[derive(Debug)] impl<T> Tr<T> for S<T> where T: Copy { #![allow(unused)]
      const A: u8 = 1;
      #[inline(always)] fn f() {
        #[allow(non_camel_case_types)] trait __Impl_f__<T> where T: Copy { unsafe fn _impl_f(); }
        impl<T> __Impl_f__<T> for S<T> where T: Copy { #[target_feature(enable = "avx2")] unsafe fn _impl_f() {} }
        unsafe { <Self as __Impl_f__<T> > ::_impl_f() } }
      type T = u8; fn needs_body(); m!();
      #[target_feature(enable = "avx2")] unsafe fn g() {} })"));
}

TEST(ImplBlocks, NegativeImplAndEmptyBodyPrintBack) {
  Expanded e = expand(R"(#[unsafe_target_feature("avx2")] impl !Send for S {})");
  EXPECT_EQ(e.text(), canonical("impl !Send for S {}"));
}

class ImplRejections : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ImplRejections, ReportAtTheirAnchor) {
  EXPECT_EQ(expand(GetParam().source).error(), GetParam().error);
}

// In the second case the anchor is `unsafe` at column 6, past `#[a] `, not the start of the item.
// In the third it is `default` at column 21, past the valid `fn ok() {}`.
const ErrorCase kImplRejections[] = {
    {"DefaultImpl", "#[unsafe_target_feature(\"avx2\")]\ndefault unsafe impl T for S {}",
     UNSUPPORTED_AT("2:1")},
    {"UnsafeImpl", "#[unsafe_target_feature(\"avx2\")]\n#[a] unsafe impl T for S {}",
     UNSUPPORTED_AT("2:6")},
    {"DefaultFnDiscardsTheBlock",
     "#[unsafe_target_feature(\"avx2\")]\nimpl S { fn ok() {} default fn f() {} }",
     UNSUPPORTED_AT("2:21")},
};

INSTANTIATE_TEST_SUITE_P(All, ImplRejections, ::testing::ValuesIn(kImplRejections), case_name);

}  // namespace
}  // namespace morvith::testing
