// The entry of `unsafe_target_feature`: the argument as one string literal, the item as one item,
// then the item router with the top-level flag set. The first error is the whole output.
#include "attribute/unsafe_target_feature.h"

#include "attribute/item_router.h"
#include "features/levels.h"
#include "support/error.h"
#include "syntax/cursor.h"
#include "syntax/literal.h"
#include "syntax/reader.h"

namespace morvith {

using namespace syntax;

namespace {

Result<Token> parse_feature_literal(TokenBuffer& buffer, const Stream& args) {
  Cursor c(buffer, args);
  MV_TRY_ASSIGN(lit, c.parse_string_literal());
  MV_TRY(c.expect_end());
  return lit;
}

// A literal naming a level stands for the level's features; any other is emitted as written, as
// rustc reads it.
FeatureLiteral feature_literal(const Token& lit) {
  std::optional<std::string> text = string_value(lit);
  if (!text) return FeatureLiteral(lit);
  FeatureList written = feature_list(*text);
  FeatureList features = expand_levels(written);
  if (features == written) return FeatureLiteral(lit);
  return FeatureLiteral::of(lit, *text, features);
}

}  // namespace

OutStream unsafe_target_feature(TokenBuffer& buffer, const Stream& args, const Stream& item) {
  Result<Token> feature = parse_feature_literal(buffer, args);
  if (!feature.ok()) return compile_error(feature.error());
  Result<Item> parsed = parse_item_stream(buffer, item);
  if (!parsed.ok()) return compile_error(parsed.error());
  return process_item(feature_literal(*feature), parsed.value(), true);
}

}  // namespace morvith
