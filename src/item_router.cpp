/*
 * Sends a parsed item to the function, impl or module transformation by its kind and returns the
 * tokens that replace it. Kinds with no transformation end in a compile error or are printed back,
 * depending on `top_level`.
 */
#include "item_router.h"

#include "error.h"
#include "syntax/printer.h"
#include "transform/function.h"
#include "transform/impl_block.h"
#include "transform/module.h"

namespace morvith {

using namespace syntax;

OutStream process_item(TokenBuffer& buffer, const FeatureLiteral& feature, const Item& item,
                       bool top_level) {
  switch (item.kind) {
    case ItemKind::Fn:
      return process_function(buffer, feature, FunctionInput{item.attrs, *item.fn, item.rest},
                              std::nullopt);
    case ItemKind::Impl:
      return process_impl(buffer, feature, item);
    case ItemKind::Mod:
      return process_mod(buffer, feature, item, nullptr, nullptr);
    default:
      break;
  }
  if (top_level) return compile_error(buffer.arena(), SyntaxError::at(item.span(), kUnsupported));
  OutStream out;
  Quote q(out);
  print(q, item);
  return out;
}

bool is_path_eq(const Path& path, std::string_view text) {
  size_t segment = 0;
  size_t start = 0;
  for (;;) {
    size_t sep = text.find("::", start);
    // For "a::b" the first round has `sep` 1 and piece "a"; `start` becomes 3, the next find gives
    // npos, and substr takes the rest, "b".
    std::string_view piece = text.substr(start, sep == std::string_view::npos ? sep : sep - start);
    if (segment >= path.segments.size()) return false;
    const PathSegment& s = path.segments[segment++];
    if (s.has_arguments || s.ident.text != piece) return false;
    if (sep == std::string_view::npos) break;
    start = sep + 2;
  }
  // The text has run out here, so leftover segments, as in `a::b` against "a", mean no match.
  return segment == path.segments.size();
}

}  // namespace morvith
