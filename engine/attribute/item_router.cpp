/*
 * Dispatches one item by its kind; process_mod calls back into process_item for the items of a
 * module body, so nested modules recurse through here with `top_level` false.
 */
#include "attribute/item_router.h"

#include "attribute/function.h"
#include "attribute/impl_block.h"
#include "attribute/module.h"
#include "support/error.h"
#include "syntax/printer.h"

namespace morvith {

using namespace syntax;

OutStream process_item(const FeatureLiteral& feature, const Item& item, bool top_level) {
  switch (item.kind()) {
    case ItemKind::Fn:
      return process_function(feature, FunctionInput{item.attrs, *item.fn(), item.rest},
                              std::nullopt);
    case ItemKind::Impl:
      return process_impl(feature, item);
    case ItemKind::Mod:
      // Without a feature list, process_mod does not filter items by `for_target_feature`.
      return process_mod(feature, item, nullptr, nullptr);
    default:
      break;
  }
  if (top_level) return compile_error(SyntaxError::at(item.span(), kUnsupported));
  OutStream out;
  Quote q(out);
  print(q, item);
  return out;
}

}  // namespace morvith
