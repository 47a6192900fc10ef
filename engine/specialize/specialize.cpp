// The entry of `unsafe_target_feature_specialize`: one transformed copy of the module per
// argument, in argument order; the annotated module itself is not emitted, unless `dispatch(...)`
// asks for a module of choosers in its place.
#include "specialize/specialize.h"

#include <string>

#include "attribute/module.h"
#include "features/levels.h"
#include "specialize/args.h"
#include "specialize/family.h"
#include "support/error.h"
#include "support/vec.h"
#include "syntax/literal.h"
#include "syntax/reader.h"

namespace morvith {

using namespace syntax;

namespace {

// The module's name came from the compiler as an identifier, so only the part of a copy name
// taken from the features needs checking: ASCII letters, digits and `_`.
bool is_identifier_suffix(std::string_view text) {
  for (char c : text) {
    bool ok =
        c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!ok) return false;
  }
  return true;
}

// `#[cfg($condition)]`, its `cfg` on the span of the argument's literal.
OutStream condition_attribute(const Token& lit, const Vec<Token>& condition) {
  OutStream out;
  Quote q(out);
  q.tokens("#[").ident("cfg", lit.span()).tokens("(").copy(condition).tokens(")]");
  return out;
}

// The copy for `arg`; a copy made is also added to `family` when the choosers need it.
OutStream specialize_copy(const Item& module, const SpecializeArg& arg, Vec<FamilyCopy>* family) {
  const Token& lit = arg.lit();
  std::optional<std::string> text = string_value(lit);
  if (!text) return compile_error(SyntaxError::at(lit.span(), "expected string literal"));
  const FeatureList written = feature_list(*text);
  std::string_view module_name = module.mod()->name.name();
  // The copy is named as written (`k_x86_64_v3`) and made for the features a level stands for.
  std::string name = copy_name(module_name, written);
  if (!is_identifier_suffix(std::string_view(name).substr(module_name.size()))) {
    return compile_error(SyntaxError::at(
        lit.span(), "the module copy name `" + name + "` is not a valid identifier"));
  }
  FeatureList features = expand_levels(written);
  if (family) family->push_back(FamilyCopy{name, features, &arg});
  ModuleCopy copy;
  copy.name = std::move(name);
  copy.name_span = module.mod()->name.span();
  if (const Vec<Token>* condition = arg.condition()) {
    copy.extra_attribute = condition_attribute(lit, *condition);
  }
  return process_mod(FeatureLiteral::of(lit, *text, features), module, &features, &copy);
}

}  // namespace

std::string copy_name(std::string_view module, const FeatureList& features) {
  std::string suffix = join_features(features, '_');
  for (char& c : suffix) {
    if (c == '.' || c == '-') c = '_';
  }
  return std::string(module) + "_" + suffix;
}

OutStream unsafe_target_feature_specialize(TokenBuffer& buffer, const Stream& args,
                                           const Stream& item) {
  Cursor c(buffer, args);
  Result<SpecializeArgs> parsed = SpecializeArgs::parse(c);
  if (!parsed.ok()) return compile_error(parsed.error());
  if (Status end = c.expect_end(); !end.ok()) return compile_error(end.error());
  Result<Item> module = parse_mod_stream(buffer, item);
  if (!module.ok()) return compile_error(module.error());

  OutStream out;
  Vec<FamilyCopy> family;
  Vec<FamilyCopy>* copies = parsed->dispatch ? &family : nullptr;
  for (const SpecializeArg& arg : parsed->args) out.append(specialize_copy(*module, arg, copies));
  if (parsed->dispatch) out.append(dispatch_family(*module, family, *parsed->dispatch));
  return out;
}

}  // namespace morvith
