#include "attribute/function.h"

#include <string>

#include "attribute/function_args.h"
#include "attribute/function_attrs.h"
#include "support/error.h"
#include "syntax/printer.h"

namespace morvith {

using namespace syntax;

namespace {

// The inner function's name, from the name without `r#` (`r#match` gives `_impl_match`) and
// without its leading underscores (`_set1` gives `_impl_set1`, where `_impl__set1` would trip
// `non_snake_case` at the user's identifier). It lives inside its wrapper, so it cannot collide.
std::string inner_name(const Token& name) {
  std::string_view text = name.name();
  size_t start = text.find_first_not_of('_');
  return "_impl_" + std::string(start == std::string_view::npos ? "" : text.substr(start));
}

SyntaxError unsupported_at(const Token& t) {
  return SyntaxError::at(t.span(), kUnsupported);
}

// Markers the inner `unsafe fn` cannot carry or forward, refused before any argument.
Status check_signature(const Signature& sig) {
  if (sig.const_token) return unsupported_at(*sig.const_token);
  if (sig.async_token) return unsupported_at(*sig.async_token);
  if (sig.extern_token) return unsupported_at(*sig.extern_token);
  if (!sig.variadic.empty()) return unsupported_at(sig.variadic.front());
  return ok_status();
}

void feature_attribute(Quote& q, const FeatureLiteral& feature) {
  q.tokens("#[target_feature(enable =");
  feature.emit(q);
  q.tokens(")]");
}

// `#[inline]` on the inner function when the user asked for inlining: their own attribute where
// they wrote it plainly.
void inline_hint(Quote& q, const SortedAttributes& sorted) {
  if (sorted.plain_inline) {
    print(q, *sorted.plain_inline);
  } else if (sorted.inline_hint) {
    q.tokens("#[inline]");
  }
}

// The body of the inner function. Kept inner attributes stay at its head; consumed ones are
// dropped, which needs the body rebuilt around the tokens that follow them.
void inner_body(Quote& q, const FnItem& fn, const SortedAttributes& sorted) {
  if (fn.inner_attrs.empty() || fn.body_stream == nullptr) {
    q.copy(fn.body);
    return;
  }
  q.open(Delimiter::Brace, fn.body.span());
  for (const Attribute* attr : sorted.kept_inner) print(q, *attr);
  const Vec<Token>& tokens = fn.body_stream->tokens;
  q.copy(tokens.data() + fn.body_rest, tokens.data() + tokens.size());
  q.close(Delimiter::Brace);
}

// `unsafe fn $inner $generics`
void inner_head(Quote& q, const Signature& sig, std::string_view inner) {
  q.tokens("unsafe fn").ident(inner, sig.name.span());
  print_generics_declaration(q, sig.generics);
}

// `unsafe fn $inner $generics ($inner_args) $output $where`
void inner_signature(Quote& q, const Signature& sig, std::string_view inner,
                     const ArgumentLists& args) {
  inner_head(q, sig, inner);
  inner_arguments(q, sig, args);
  print(q, sig.output);
  print_where_clause(q, sig.generics);
}

// The companion trait's `unsafe fn $inner $generics ($outer_args) $output $where`, its types,
// bounds and predicates meaning what they mean in the impl block.
void declared_signature(Quote& q, const Signature& sig, std::string_view inner,
                        const ArgumentLists& args, const ImplMeaning& meaning) {
  q.tokens("unsafe fn").ident(inner, sig.name.span());
  meaning.print_declared_generics(q, sig.generics, sig.name);
  bool as_written = args.outer_group != nullptr;
  for (const OuterArgument& arg : args.outer) {
    as_written = as_written && (!arg.ty || meaning.declares_as_written(*arg.ty));
  }
  if (as_written) {
    q.copy(*args.outer_group);
  } else {
    q.open(Delimiter::Parenthesis);
    outer_arguments(q, args.outer, [&](Quote& q, const Tokens& ty) {
      meaning.print_declared_type(q, ty, sig.name);
    });
    q.close(Delimiter::Parenthesis);
  }
  meaning.print_declared_output(q, sig.output, sig.name);
  meaning.print_declared_where_clause(q, sig.generics, sig.name);
}

void free_form(Quote& q, const FeatureLiteral& feature, const FunctionInput& in,
               const SortedAttributes& sorted, const ArgumentLists& args, std::string_view inner) {
  const Signature& sig = in.fn.sig;
  q.tokens("#[inline(always)]");
  if (sorted.test_gate) feature.emit_test_gate(q);
  for (const Attribute* attr : sorted.kept_outer) print(q, *attr);
  outer_signature(q, in.fn, args);
  q.open(Delimiter::Brace, in.fn.body.span());
  feature_attribute(q, feature);
  inline_hint(q, sorted);
  inner_signature(q, sig, inner, args);
  inner_body(q, in.fn, sorted);
  q.tokens("unsafe {").ident(inner, sig.name.span());
  print_generics_turbofish(q, sig.generics);
  call_arguments(q, args);
  q.tokens("}");
  q.close(Delimiter::Brace);
}

void impl_form(Quote& q, const FeatureLiteral& feature, const FunctionInput& in,
               const SortedAttributes& sorted, const ArgumentLists& args, std::string_view inner,
               const ImplContext& impl) {
  const Signature& sig = in.fn.sig;
  const SpanId name_span = sig.name.span();
  std::string_view trait_name = q.out().save("__Impl_" + std::string(sig.name.name()) + "__");
  q.tokens("#[inline(always)]");
  for (const Attribute* attr : sorted.kept_outer) print(q, *attr);
  outer_signature(q, in.fn, args);
  q.open(Delimiter::Brace, in.fn.body.span());
  impl.meaning.scope().print_import(q);
  impl.meaning.types().print_type_aliases(q, in.fn);

  // The companion trait, declared with the impl block's generics.
  q.tokens("#[allow(non_camel_case_types)] trait").ident(trait_name, name_span);
  print_generics_declaration(q, impl.generics);
  print_where_clause(q, impl.generics);
  q.open(Delimiter::Brace);
  impl.meaning.types().print_type_declarations(q, in.fn);
  declared_signature(q, sig, inner, args, impl.meaning);
  q.tokens(";");
  q.close(Delimiter::Brace);

  // Its implementation for the self type, holding the body.
  q.tokens("impl");
  print_generics_declaration(q, impl.generics);
  q.ident(trait_name, name_span);
  print_generics_arguments(q, impl.generics);
  q.tokens("for");
  print(q, impl.self_ty);
  print_where_clause(q, impl.generics);
  q.open(Delimiter::Brace);
  impl.meaning.types().print_type_definitions(q, in.fn);
  feature_attribute(q, feature);
  inline_hint(q, sorted);
  inner_signature(q, sig, inner, args);
  inner_body(q, in.fn, sorted);
  q.close(Delimiter::Brace);

  // The call through the trait.
  q.tokens("unsafe { < Self as").ident(trait_name, name_span);
  print_generics_arguments(q, impl.generics);
  q.tokens(">::").ident(inner, name_span);
  print_generics_turbofish(q, sig.generics);
  call_arguments(q, args);
  q.tokens("}");
  q.close(Delimiter::Brace);
}

// An `unsafe fn` as written, with the feature attribute in front and `inline(always)`, which
// rustc refuses beside it, written `inline`.
void passthrough_form(Quote& q, const FeatureLiteral& feature, const FunctionInput& in) {
  feature_attribute(q, feature);
  for (const Attribute& attr : in.attrs) print_for_target_feature(q, attr);
  print(q, in.rest);
}

}  // namespace

OutStream process_function(const FeatureLiteral& feature, const FunctionInput& in,
                           const std::optional<ImplContext>& impl) {
  OutStream out;
  Quote q(out);
  const Signature& sig = in.fn.sig;

  if (sig.unsafe_token) {
    passthrough_form(q, feature, in);
    return out;
  }

  auto fail = [&](const SyntaxError& e) { return compile_error(e); };
  if (Status s = check_signature(sig); !s.ok()) return fail(s.error());
  std::string_view inner = out.save(inner_name(sig.name));
  Result<ArgumentLists> args = walk_arguments(sig, impl.has_value());
  if (!args.ok()) return fail(args.error());
  Result<SortedAttributes> sorted = sort_attributes(in.attrs, in.fn.inner_attrs);
  if (!sorted.ok()) return fail(sorted.error());

  // One allocation for the usual wrapper: its fixed tokens plus a few per argument.
  out.records.reserve((impl ? 88 : 48) + 12 * sig.args.size());
  if (impl) {
    impl_form(q, feature, in, *sorted, *args, inner, *impl);
  } else {
    free_form(q, feature, in, *sorted, *args, inner);
  }
  return out;
}

}  // namespace morvith
