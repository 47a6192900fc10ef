// What a method takes from its impl block into the companion trait: the trait's import, its
// associated types, `Self` in the declared signature; and `#[inline(always)]` on `unsafe fn`s.
#include <gtest/gtest.h>

#include "harness/expansion.h"

namespace morvith::testing {
namespace {

std::string annotated(const std::string& block) {
  return "#[unsafe_target_feature(\"avx2\")] " + block;
}

struct Case {
  const char* name;
  const char* block;
  const char* expected;  // a piece of the output, in source form
};

class Meaning : public ::testing::TestWithParam<Case> {};

TEST_P(Meaning, OutputHoldsTheExpectedForm) {
  Expanded e = expand(annotated(GetParam().block));
  EXPECT_EQ(e.error(), "");
  EXPECT_NE(e.text().find(canonical(GetParam().expected)), std::string::npos) << e.text();
}

const Case kCases[] = {
    // `Self` inside another type of the signature becomes the self type in the declaration.
    {"SelfInGenericArguments", "impl S { fn f() -> Option<Self> {} }",
     "trait __Impl_f__ { unsafe fn _impl_f() -> Option<S> ; }"},
    {"SelfInTuplesArraysSlices",
     "impl<T> S<T> { fn f(a: (Self, Self), b: [Self; 2], c: &[Self]) {} }",
     "unsafe fn _impl_f(a: (S<T> , S<T> ), b: [S<T> ; 2], c: &[S<T> ]);"},
    {"SelfInPaths", "impl S { fn f(b: &[Block<Self>], q: <Self as Tr>::X) {} }",
     "unsafe fn _impl_f(b: &[Block<S>], q: <S as Tr>::X);"},
    {"SelfAloneKeepsItsForm",
     "impl S { fn f(&self, a: Self, b: &Self, c: &'a mut Self) -> Self {} }",
     "unsafe fn _impl_f(&self, a: Self, b: &Self, c: &'a mut Self) -> Self;"},
    // A self type whose lifetimes are chosen by elision (or a trait object) cannot be written
    // again in the declaration: it keeps `Self`.
    {"ElidedLifetimeSelfTypeKeepsSelf", "impl S<'_> { fn f() -> Option<Self> {} }",
     "unsafe fn _impl_f() -> Option<Self> ;"},
    {"ReferenceSelfTypeKeepsSelf", "impl Tr for &S { fn f() -> Option<Self> {} }",
     "unsafe fn _impl_f() -> Option<Self> ;"},
    {"TraitObjectSelfTypeKeepsSelf", "impl dyn Tr { fn f() -> Box<Self> {} }",
     "unsafe fn _impl_f() -> Box<Self> ;"},
    // Associated types: declared in the companion trait and defined in its implementation as
    // the block defines them, or as the trait's for those the methods name through it (from
    // supertraits); the declared signature writes them out.
    {"BlockTypesDeclaredAndDefined",
     "impl Iterator for S { type Item = u32; fn next(&mut self) -> Option<Self::Item> {} }",
     "trait __Impl_next__ { type Item: ?Sized; unsafe fn _impl_next(&mut self) -> Option<u32> ; }"
     " impl __Impl_next__ for S { type Item = u32; #[target_feature(enable = \"avx2\")]"
     " unsafe fn _impl_next(&mut self) -> Option<Self::Item> {} }"},
    {"TraitTypesNamedInTheSignature",
     "impl DerefMut for S { fn f(&mut self) -> &mut Self::Target {} }",
     "#[allow(type_alias_bounds, non_camel_case_types)] type __Impl_f__Target<__S: ?Sized + "
     "DerefMut> = __S::Target; #[allow(non_camel_case_types)] trait __Impl_f__ { type Target: "
     "?Sized; unsafe fn _impl_f(&mut self) -> &mut __Impl_f__Target<S> ; } impl __Impl_f__ for S "
     "{ type Target = __Impl_f__Target<Self> ; #[target_feature(enable = \"avx2\")] unsafe fn "
     "_impl_f(&mut self) -> &mut Self::Target {} }"},
    {"TraitTypesNamedInTheBody",
     "impl<T> a::Tr<u8> for S<T> { fn f(&self) { let n = { Self::Size::N }; } }",
     "type __Impl_f__Size<__S: ?Sized + a::Tr<u8> > = __S::Size;"},
    {"TraitTypesDeclaredOnce",
     "impl<T> a::Tr<u8> for S<T> { fn f(&self) { let n = { Self::Size::N }; } }",
     "trait __Impl_f__<T> { type Size: ?Sized; unsafe fn _impl_f(&self); }"},
    {"TraitNamingAParameterNamesNoTypesOfItsOwn",
     "impl<T> Tr<T> for S { fn f(&self) -> Self::Size { Self::Size::N } }",
     "trait __Impl_f__<T> { unsafe fn _impl_f(&self) -> Self::Size; }"},
    {"ValuesAndConstantsAreNotTypes",
     "impl<T> From<u8> for E<T> { fn from(x: [u8; Self::N]) -> Self { Self::Red(Self::GREEN) } }",
     "trait __Impl_from__<T> { unsafe fn _impl_from(x: [u8; Self::N]) -> Self; }"},
    {"TraitWithElidedLifetimeNamesNoTypesOfItsOwn",
     "impl Tr<&u8> for S { fn f(&mut self) -> &mut Self::Target {} }",
     "trait __Impl_f__ { unsafe fn _impl_f(&mut self) -> &mut Self::Target; }"},
    {"ElidedLifetimeTraitDeclaresTheTypes",
     "impl Add<&V> for V { type Output = V; fn add(self, rhs: &V) -> Self::Output {} }",
     "trait __Impl_add__ { type Output: ?Sized; unsafe fn _impl_add(self, rhs: &V) -> V; }"
     " impl __Impl_add__ for V { type Output = V; #[target_feature(enable = \"avx2\")]"
     " unsafe fn _impl_add(self, rhs: &V) -> Self::Output {} }"},
    {"DeclaredTypeDefinedAsSelf",
     "impl Add<&'_ V> for V { type Output = Self; fn add(self, rhs: &Self) -> Self::Output {} }",
     "unsafe fn _impl_add(self, rhs: &Self) -> Self;"},
    {"DeclaredTypeNestedBecomesItsDefinition",
     "impl<T> Tr<&T> for V<T> { type Output = Self; fn f(x: Vec<Self::Output>) {} }",
     "unsafe fn _impl_f(x: Vec<V<T> > );"},
    {"DeclaredTypeWithBoundsIsParenthesised",
     "impl Tr<'_> for S { type Target = dyn Tr + Send; fn f(&self) -> &Self::Target {} }",
     "unsafe fn _impl_f(&self) -> &(dyn Tr + Send);"},
    // Bounds and where-clause predicates of the method's generics: `Self` is the self type,
    // `Self::Name` its definition, in inline bounds, predicates, `Fn` sugar and nested arguments.
    {"SelfInInlineBounds", "impl S { fn f<X: Parse<Self>, Y: Into<Vec<Self> > >(&self) {} }",
     "unsafe fn _impl_f<X: Parse<S>, Y: Into<Vec<S> > >(&self);"},
    // A predicate's bounded type is a type of the signature (`Self` alone keeps its form), and
    // `&Self` in bounds keeps it too: the self type could need bounds only the block implies.
    {"SelfInWherePredicates",
     "impl<T> S<T> { fn f<X, F>(&self) where X: Parse<Self>, Self: Copy, Vec<Self>: Copy, F: "
     "Fn(&Self, Self) {} }",
     "unsafe fn _impl_f<X, F>(&self) where X: Parse<S<T> >, Self: Copy, Vec<S<T> >: Copy, F: "
     "Fn(&Self, S<T> );"},
    {"ReferencedSelfInInlineBounds", "impl<T> S<T> { fn f<F: FnMut(&mut Self) -> bool>() {} }",
     "unsafe fn _impl_f<F: FnMut(&mut Self) -> bool>();"},
    {"TypesInFnSugarOfPredicates",
     "impl Iterator for W { type Item = u8; fn fold<A, G>(self, f: G) -> A where G: FnMut(A, "
     "Self::Item) -> A {} }",
     "unsafe fn _impl_fold<A, G>(self, f: G) -> A where G: FnMut(A, u8) -> A;"},
    {"TypesInInlineBounds",
     "impl Iterator for W { type Item = u8; fn all<F: FnMut(Self::Item) -> bool>(&mut self, f: F) "
     "{} }",
     "unsafe fn _impl_all<F: FnMut(u8) -> bool>(&mut self, f: F);"},
    {"SupertraitTypesInPredicates",
     "impl DoubleEndedIterator for W { fn f<B>(&self) where B: FromIterator<Self::Item> {} }",
     "unsafe fn _impl_f<B>(&self) where B: FromIterator<__Impl_f__Item<W> > ;"},
    {"BoundsAsWrittenInTheImplementation",
     "impl S { fn f<X: Parse<Self>>(&self) where X: Into<Self> {} }",
     "unsafe fn _impl_f<X: Parse<Self>>(&self) where X: Into<Self> {}"},
    // Definitions under `#[cfg]` keep it in both places; signatures take the live one through the
    // trait.
    {"CfgGatedTypesKeepTheirCfg",
     "impl Tr for S { #[cfg(a)] type A = u8; #[cfg(b)] type A = u16; fn get(self) -> "
     "Option<Self::A> {} }",
     "trait __Impl_get__ { #[cfg(a)] type A: ?Sized; #[cfg(b)] type A: ?Sized; unsafe fn "
     "_impl_get(self) -> Option< <S as Tr> ::A> ; } impl __Impl_get__ for S { #[cfg(a)] type A = "
     "u8; "
     "#[cfg(b)] type A = u16; #[target_feature(enable = \"avx2\")] unsafe fn _impl_get(self) -> "
     "Option<Self::A> {} }"},
    {"CfgAttrTypeTakenThroughTheTrait",
     "impl a::Tr<u8> for S { #[cfg_attr(x, doc = \"d\")] type A = u8; fn get(self) -> Self::A "
     "{} }",
     "unsafe fn _impl_get(self) -> <S as a::Tr<u8> > ::A;"},
    // `Self` in const expressions of a block without generic parameters is the self type.
    {"SelfInArrayLengths", "impl S { fn f(&self, a: [Self; Self::N]) -> [u8; Self::N] {} }",
     "unsafe fn _impl_f(&self, a: [S; <S> ::N]) -> [u8; <S> ::N];"},
    {"SelfInConstArguments",
     "impl Tr for S { fn f(&self) -> Arr<{ Self::N * size_of::<Self>() }> {} }",
     "unsafe fn _impl_f(&self) -> Arr<{ <S> ::N * size_of::<S>() }> ;"},
    {"NamedReferenceSelfTypeInConstExpressions",
     "impl Tr for &'static S { fn f(&self) -> [u8; Self::N] {} }",
     "unsafe fn _impl_f(&self) -> [u8; < &'static S> ::N];"},
    {"ElidedSelfTypeKeepsSelfInConstExpressions", "impl S<'_> { fn f(&self) -> [u8; Self::N] {} }",
     "unsafe fn _impl_f(&self) -> [u8; Self::N];"},
    // The body scan: a turbofish call on `Self` names no type, nor does `Self` in a nested item.
    {"TurbofishCallNamesNoType", "impl Conv for S { fn conv(&self) { Self::helper::<u32>(x) } }",
     "trait __Impl_conv__ { unsafe fn _impl_conv(&self); }"},
    {"NestedItemsOwnTheirSelf",
     "impl Conv for S { fn conv(&self) { impl Iterator for L { type Item = u8; fn n() { "
     "Self::Item::default() } } fn g() -> Self::Out::X {} struct T(Self::Z::Y); } }",
     "trait __Impl_conv__ { unsafe fn _impl_conv(&self); }"},
    {"ClosuresAndFnPointersAreTheBlocks",
     "impl Conv for S { fn conv(&self) { let f: fn(Self::A::B) = |x| Self::C::d(); } }",
     "trait __Impl_conv__ { type C: ?Sized; type A: ?Sized; unsafe fn _impl_conv(&self); }"},
    // Each companion trait carries the types its method reaches, through definitions too; a
    // body that calls a macro reaches them all.
    {"MethodsCarryTheTypesTheyReach",
     "impl Tr for S { type A = u8; type B = Vec<Self::A>; type C = u16; fn f(&self) -> Self::B {} "
     "}",
     "trait __Impl_f__ { type A: ?Sized; type B: ?Sized; unsafe fn _impl_f(&self) -> Vec<u8>; } "
     "impl __Impl_f__ for S { type A = u8; type B = Vec<Self::A>; #[target_feature(enable = "
     "\"avx2\")] unsafe fn _impl_f(&self) -> Self::B {} }"},
    {"MacroCallsReachEveryType",
     "impl Tr for S { type A = u8; type B = u16; fn f(&self) { m!() } }",
     "trait __Impl_f__ { type A: ?Sized; type B: ?Sized; unsafe fn _impl_f(&self); }"},
    {"GenericAssociatedTypesAreNotDeclared",
     "impl Tr<&u8> for S { type A<'a> = &'a u8; fn f(&self) {} }",
     "trait __Impl_f__ { unsafe fn _impl_f(&self); }"},
};

INSTANTIATE_TEST_SUITE_P(All, Meaning, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The implemented trait is imported at the head of the outer body when its path has several
// segments; one identifier names a trait that is in scope there already.
TEST(Meaning, TraitPathImportedIntoTheOuterBody) {
  struct {
    const char* block;
    const char* import;
  } cases[] = {
      {"impl fmt::Debug for S { fn fmt(&self) {} }", "use fmt::Debug as _;"},
      {"impl ::core::ops::Mul<f32> for S { fn mul(self) {} }", "use ::core::ops::Mul as _;"},
      {"impl a::Tr::<u8> for S { fn f(self) {} }", "use a::Tr as _;"},
      {"impl Tr<u8> for S { fn f(&self) {} }", nullptr},
      {"impl S { fn f(&self) {} }", nullptr},
  };
  for (const auto& c : cases) {
    std::string text = expand(annotated(c.block)).text();
    size_t body = text.find("{ # [ allow ( ");
    ASSERT_NE(body, std::string::npos) << text;
    std::string expected = c.import ? canonical(std::string("#[allow(unused_imports)] ") +
                                                c.import + " #[allow(non_camel_case_types)]")
                                    : canonical("#[allow(non_camel_case_types)] trait");
    EXPECT_EQ(text.find(expected), body + 2) << text;
  }
}

TEST(Meaning, InherentImplWithoutNestedSelfIsUnchanged) {
  Expanded e = expand(annotated("impl<T> S<T> { pub fn f(&self, x: &Self) -> Self {} }"));
  EXPECT_EQ(e.text(),
            canonical(R"(impl<T> S<T> { #[inline(always)] pub fn f(&self, x: &Self) -> Self {
      #[allow(non_camel_case_types)] trait __Impl_f__<T> { unsafe fn _impl_f(&self, x: &Self) -> Self; }
      impl<T> __Impl_f__<T> for S<T> { #[target_feature(enable = "avx2")] unsafe fn _impl_f(&self, x: &Self) -> Self {} }
      unsafe { <Self as __Impl_f__<T> > ::_impl_f(self, x) } } })"));
}

// A trait impl with generics, bounds, a where clause and associated types, none of them naming
// `Self`, prints as it always has.
TEST(Meaning, TraitImplWithoutTheNewFormsIsUnchanged) {
  Expanded e = expand(annotated(
      "impl<T: Copy> Iterator for W<T> where T: Default { type Item = T; fn next<F: Fn(u8)>(&mut "
      "self, f: F) -> Option<Self::Item> where F: Copy { None } }"));
  EXPECT_EQ(e.text(), canonical(R"(impl<T: Copy> Iterator for W<T> where T: Default { type Item = T;
      #[inline(always)] fn next<F: Fn(u8)>(&mut self, f: F) -> Option<Self::Item> where F: Copy {
        #[allow(non_camel_case_types)] trait __Impl_next__<T: Copy> where T: Default { type Item: ?Sized;
          unsafe fn _impl_next<F: Fn(u8)>(&mut self, f: F) -> Option<T> where F: Copy; }
        impl<T: Copy> __Impl_next__<T> for W<T> where T: Default { type Item = T;
          #[target_feature(enable = "avx2")]
          unsafe fn _impl_next<F: Fn(u8)>(&mut self, f: F) -> Option<Self::Item> where F: Copy { None } }
        unsafe { <Self as __Impl_next__<T> > ::_impl_next:: <F>(self, f) } } })"));
}

TEST(Meaning, SubstitutedPiecesKeepTheirSpans) {
  Expanded e =
      expand(annotated("impl Tr<&u8> for S {\n  type Item = u32;\n"
                       "  fn next(&mut self) -> Option<Self::Item> {} }"));
  // The declaration's `u32` is the block's own definition.
  EXPECT_EQ(position_of(e, "u32", 1), "2:15");
  EXPECT_EQ(position_of(e, "Item", 2), "2:8");  // `type Item: ?Sized;`
}

TEST(Meaning, InlineAlwaysOnUnsafeFnBecomesInline) {
  Expanded e = expand(annotated("#[doc = \"d\"]\n#[inline(always)]\nunsafe fn f() {}"));
  EXPECT_EQ(e.text(), canonical("#[target_feature(enable = \"avx2\")] #[doc = \"d\"] #[inline] "
                                "unsafe fn f() {}"));
  EXPECT_EQ(position_of(e, "inline"), "2:3");
  EXPECT_EQ(position_of(e, "#", 2), "2:1");
}

// Inside a `cfg_attr` (nested ones too) `inline(always)` becomes `inline` on the user's token;
// everything else in it stays as written.
TEST(Meaning, InlineAlwaysInCfgAttrOnUnsafeFnBecomesInline) {
  struct {
    const char* attr;
    const char* expected;
  } cases[] = {
      {"#[cfg_attr(feature = \"x\",\n inline(always))]", "#[cfg_attr(feature = \"x\", inline)]"},
      {"#[cfg_attr(a, doc = \"d\", cfg_attr(b,\n inline(always)), cold)]",
       "#[cfg_attr(a, doc = \"d\", cfg_attr(b, inline), cold)]"},
      {"#[cfg_attr(a,\n inline(never))]", "#[cfg_attr(a, inline(never))]"},
      {"#[cfg_attr(a,\n inline)]", "#[cfg_attr(a, inline)]"},
  };
  for (const auto& c : cases) {
    Expanded e = expand(annotated(std::string("impl S { ") + c.attr + " unsafe fn f() {} }"));
    EXPECT_EQ(e.text(), canonical(std::string("impl S { #[target_feature(enable = \"avx2\")] ") +
                                  c.expected + " unsafe fn f() {} }"));
    EXPECT_EQ(position_of(e, "inline"), "2:2") << c.attr;
  }
}

TEST(Meaning, OtherInlineFormsOnUnsafeFnStayAsWritten) {
  Expanded e = expand(annotated("#[inline(never)] #[inline] unsafe fn f() {}"));
  EXPECT_EQ(e.text(), canonical("#[target_feature(enable = \"avx2\")] #[inline(never)] #[inline] "
                                "unsafe fn f() {}"));
}

// An array length or a const block is one group holding anything. Nested far past the reader's
// limit, such a group is taken as written rather than walked without bound.
TEST(Meaning, DeeplyNestedGroupsInTypesAreTakenAsWritten) {
  const std::string deep = std::string(100000, '{') + std::string(100000, '}');
  struct DeepCase {
    std::string block;
    const char* expected;  // a piece of the output, in canonical token text
  };
  const DeepCase cases[] = {
      // Too deep to tell whether the self type elides a lifetime: `Self` stays.
      {"impl S<[u8; " + deep + "]> { fn f(&self) -> Option<Self> {} }",
       "unsafe fn _impl_f ( & self ) -> Option < Self > ;"},
      // The shallow `Self` is still written out.
      {"impl S { fn f(x: [Self; " + deep + "]) {} }", "unsafe fn _impl_f ( x : [ S ;"},
  };
  for (const DeepCase& c : cases) {
    Expanded e = expand(annotated(c.block));
    EXPECT_EQ(e.error(), "");
    EXPECT_NE(e.text().find(c.expected), std::string::npos) << c.expected;
  }
}

}  // namespace
}  // namespace morvith::testing
