/*
 * Turns the brace group of a `dispatch!` function into a list of arms, stopping at the first
 * error. read_arms runs one cursor over the body and hands it to read_arm for each arm, which
 * consumes attributes, head, `=>`, an optional `unsafe` and the path in that order. Level names
 * are expanded on the way, so the chooser works on single features.
 */
#include "dispatch/arms.h"

#include <optional>
#include <string>

#include "features/levels.h"
#include "features/target_features.h"
#include "syntax/cursor.h"
#include "syntax/literal.h"
#include "syntax/reader.h"

namespace morvith {

using namespace syntax;

namespace {

bool is_cfg(const Attribute& attr) {
  return !attr.is_inner() && attr.shape == Attribute::Shape::List &&
         attr.list_group.is_group(Delimiter::Parenthesis) && is_path_eq(attr.path, "cfg");
}

// The features of a literal, each piece non-empty and known to rustc for some architecture.
Result<FeatureList> read_features(const Token& lit) {
  std::optional<std::string> text = is_string_literal(lit) ? string_value(lit) : std::nullopt;
  if (!text) return SyntaxError::at(lit.span(), "expected string literal or `_`");
  // rustc refuses the suffix where the attribute form emits its literal; here nothing would.
  if (!string_suffix(lit).empty()) {
    return SyntaxError::at(lit.span(), "suffixes on string literals are invalid");
  }
  // Levels are expanded before the checks, so a level name is judged by the features it stands
  // for, not looked up as a feature itself.
  FeatureList features = expand_levels(feature_list(*text));
  for (const std::string& feature : features) {
    // A single empty piece means the whole list is empty; among several, the message quotes the
    // literal to show where the gap is.
    if (feature.empty()) {
      return SyntaxError::at(lit.span(), features.size() == 1
                                             ? "empty feature list"
                                             : "empty feature name in `" + *text + "`");
    }
    if (!is_known_feature(feature)) {
      return SyntaxError::at(lit.span(), "unknown target feature `" + feature + "`");
    }
  }
  return features;
}

Result<Arm> read_arm(Cursor& c) {
  Arm arm;
  MV_TRY_ASSIGN(attrs, parse_outer_attrs(c));
  if (c.at_end()) return c.expected("expected string literal or `_`");
  arm.head = c.next();
  // The `_` arm leaves `features` empty, which is what is_fallback tests. A gate could compile the
  // fallback out and leave the chooser without its final `return`.
  if (arm.head.is_underscore()) {
    if (!attrs.empty()) {
      return SyntaxError::at(attrs.front().span(),
                             "the `_` arm is the fallback and cannot be gated");
    }
  } else {
    MV_TRY_ASSIGN(features, read_features(arm.head));
    arm.features = std::move(features);
    for (const Attribute& attr : attrs) {
      if (!is_cfg(attr)) {
        return SyntaxError::at(attr.span(), "only `#[cfg(...)]` attributes can gate an arm");
      }
    }
    arm.cfgs = std::move(attrs);
  }
  // `=>` is two punctuation tokens, hence the two next() calls after the check.
  if (!c.peek_punct2('=', '>')) return c.expected("expected `=>`");
  c.next();
  c.next();
  if (c.peek() && c.peek()->is_keyword("unsafe")) {
    c.next();
    arm.is_unsafe = true;
  }
  MV_TRY_ASSIGN(path, parse_expr_path(c));
  arm.path = std::move(path);
  return arm;
}

}  // namespace

Result<Vec<Arm>> read_arms(TokenBuffer& buffer, const Token& body) {
  Cursor c = Cursor(buffer, buffer.contents(body));
  MV_TRY_ASSIGN(inner, parse_inner_attrs(c));
  if (!inner.empty()) return SyntaxError::at(inner.front().span(), kUnsupportedByDispatch);
  Vec<Arm> arms;
  MV_TRY(parse_comma_separated(c, [&arms](Cursor& arm_cursor) -> Status {
    // Checked before reading a further arm: in `_ => a, _ => b` the second arm is refused here, so
    // at most one `_` gets through.
    if (!arms.empty() && arms.back().is_fallback()) {
      return SyntaxError::at(arms.back().head.span(), "the `_` arm must be the last arm");
    }
    MV_TRY_ASSIGN(arm, read_arm(arm_cursor));
    arms.push_back(std::move(arm));
    return ok_status();
  }));
  if (arms.empty() || !arms.back().is_fallback()) {
    return SyntaxError::at(body.close_span(),
                           "missing the last arm `_ => path`, called when no other arm is taken");
  }
  // choices_of stores pointers into these arms, so the vector must outlive the choices made from
  // it.
  return arms;
}

}  // namespace morvith
