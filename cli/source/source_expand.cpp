/*
 * Finds macro uses among an item's tokens and runs the attribute macros on them. find_use picks
 * the attribute and rebuilds the item without it; expand_use then gets the arguments through
 * use_arguments and calls the matching engine function. find_dispatch only extracts the
 * invocation's input and leaves the expansion to its caller.
 */
#include "source/source_expand.h"

#include "attribute/unsafe_target_feature.h"
#include "dispatch/dispatch.h"
#include "specialize/specialize.h"
#include "syntax/cursor.h"
#include "syntax/printer.h"
#include "syntax/reader.h"

namespace morvith {

using namespace syntax;

std::optional<AttributeUse> find_use(const Vec<Attribute>& attrs, const Tokens& rest) {
  for (const Attribute& attr : attrs) {
    bool plain = is_path_eq(attr.path, "unsafe_target_feature") ||
                 is_path_eq(attr.path, "morvith_derive::unsafe_target_feature");
    bool specialize = is_path_eq(attr.path, "unsafe_target_feature_specialize") ||
                      is_path_eq(attr.path, "morvith_derive::unsafe_target_feature_specialize");
    if (attr.is_inner() || (!plain && !specialize)) continue;
    AttributeUse use;
    use.specialize = specialize;
    // Points into `attrs`, which must outlive the returned use.
    use.attr = &attr;
    use.args.end_scope = kCallSite;
    use.item.end_scope = kCallSite;
    for (const Attribute& other : attrs) {
      // Compared by address, not by path, so a second macro attribute stays on the item. The order
      // is kept: `#[inline] #[unsafe_target_feature(..)] #[cold] fn f()` leaves `#[inline] #[cold]
      // fn f()`.
      if (&other == &attr) continue;
      use.item.tokens.push_back(other.pound);
      use.item.tokens.push_back(other.bracket);
    }
    use.item.tokens.insert(use.item.tokens.end(), rest.begin(), rest.end());
    return use;
  }
  return std::nullopt;
}

Stream use_arguments(TokenBuffer& buffer, const AttributeUse& use) {
  Stream args = use.args;
  if (use.attr->shape == Attribute::Shape::List) {
    args.tokens = buffer.contents(use.attr->list_group).tokens;
  }
  return args;
}

OutStream expand_use(TokenBuffer& buffer, const AttributeUse& use) {
  Stream args = use_arguments(buffer, use);
  return use.specialize ? unsafe_target_feature_specialize(buffer, args, use.item)
                        : unsafe_target_feature(buffer, args, use.item);
}

std::optional<Stream> find_dispatch(TokenBuffer& buffer, const Tokens& rest) {
  // `path ! group`, then possibly `;`.
  size_t bang = 0;
  while (bang < rest.size() && !rest[bang].is_punct('!')) ++bang;
  // Without a `!`, `bang` equals the size and this fails too; `macro_rules! m {..}` fails because
  // a name follows the `!`.
  if (bang + 1 >= rest.size() || !rest[bang + 1].is_group()) return std::nullopt;
  Stream path_tokens{Tokens(rest.begin(), rest.begin() + bang), kCallSite};
  Cursor c(buffer, path_tokens);
  Result<Path> path = parse_path(c);
  // The path must use up every token before the `!`, so `const X: u8 = f!(1);` is no match.
  if (!path.ok() || !c.at_end()) return std::nullopt;
  if (!is_path_eq(*path, "dispatch") && !is_path_eq(*path, "morvith_derive::dispatch")) {
    return std::nullopt;
  }
  return Stream{buffer.contents(rest[bang + 1]).tokens, kCallSite};
}

}  // namespace morvith
