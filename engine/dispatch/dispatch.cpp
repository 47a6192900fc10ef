// The entry of `dispatch!`: the input as one function whose body is a list of arms; its outer
// attributes, visibility, generics, arguments (forwarded by name) and return type as written.
// The first error is the whole output.
#include "dispatch/dispatch.h"

#include "attribute/function_args.h"
#include "dispatch/arms.h"
#include "dispatch/chooser.h"
#include "dispatch/copy_names.h"
#include "support/error.h"
#include "syntax/printer.h"
#include "syntax/reader.h"

namespace morvith {

using namespace syntax;

namespace {

Result<OutStream> expand(TokenBuffer& buffer, const Stream& input) {
  MV_TRY_ASSIGN(in, read_dispatch(buffer, input));
  const FnItem& fn = *in.item.fn();
  // Receivers are forwarded wherever the function stands: outside an impl block rustc refuses
  // `self` itself.
  MV_TRY_ASSIGN(args, walk_arguments(fn.sig, true, kUnsupportedByDispatch));
  OutStream out;
  Quote q(out);
  print(q, in.item.attrs);
  outer_signature(q, fn, args);
  emit_chooser(q, choices_of(in.arms), args, fn.body.span());
  return out;
}

}  // namespace

Status check_forwardable(const Signature& sig) {
  for (const std::optional<Token>* marker :
       {&sig.const_token, &sig.async_token, &sig.unsafe_token, &sig.extern_token}) {
    if (*marker) return SyntaxError::at((*marker)->span(), kUnsupportedByDispatch);
  }
  if (!sig.variadic.empty())
    return SyntaxError::at(sig.variadic.front().span(), kUnsupportedByDispatch);
  return ok_status();
}

Result<DispatchInput> read_dispatch(TokenBuffer& buffer, const Stream& input) {
  MV_TRY_ASSIGN(item, parse_item_stream(buffer, input));
  if (item.kind() != ItemKind::Fn) {
    SpanId at = item.rest.empty() ? kCallSite : item.rest.front().span();
    return SyntaxError::at(at, "expected a function whose body lists the arms");
  }
  MV_TRY(check_forwardable(item.fn()->sig));
  MV_TRY_ASSIGN(arms, read_arms(buffer, item.fn()->body));
  MV_TRY(check_copy_paths(arms));
  DispatchInput read;
  read.item = std::move(item);
  read.arms = std::move(arms);
  return read;
}

OutStream dispatch(TokenBuffer& buffer, const Stream& input) {
  Result<OutStream> out = expand(buffer, input);
  if (!out.ok()) return compile_error(out.error());
  return std::move(out).value();
}

}  // namespace morvith
