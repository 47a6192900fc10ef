#include "attribute/impl_assoc_types.h"

#include <algorithm>

#include "syntax/printer.h"
#include "syntax/token_walk.h"

namespace morvith {

using namespace syntax;

namespace {

// `Name` in upper camel case (`Item`, `BlockSize`; not `N` or `SIZE`), the form of a type's name
// rather than a constant's.
bool is_camel_case(std::string_view name) {
  if (name.empty() || name[0] < 'A' || name[0] > 'Z') return false;
  for (char c : name) {
    if (c >= 'a' && c <= 'z') return true;
  }
  return false;
}

// Past the item that starts at `t` inside a body (`fn name`, `impl`, `struct`, `enum`, `union`,
// `trait`, `mod`): past its first brace group or `;`. Null when no item starts there: a `fn`
// followed by its arguments is a function pointer type.
const Token* past_nested_item(const Token* t, const Token* end) {
  // Most identifiers of a body are no such keyword: their length and first letter tell.
  size_t size = t->text.size();
  char first = size ? t->text[0] : 0;
  if (size < 2 || size > 6 ||
      !(first == 'f' || first == 'i' || first == 's' || first == 'e' || first == 'u' ||
        first == 't' || first == 'm')) {
    return nullptr;
  }
  bool named = t + 1 != end && t[1].is_ident();
  bool item = t->is_keyword("impl") ||
              (named && (t->is_keyword("fn") || t->is_keyword("struct") || t->is_keyword("enum") ||
                         t->is_keyword("union") || t->is_keyword("trait") || t->is_keyword("mod")));
  if (!item) return nullptr;
  for (++t; t != end; ++t) {
    if (t->is_group(Delimiter::Brace) || t->is_punct(';')) return t + 1;
  }
  return end;
}

// A macro call or definition: `name!(..)`, `name! {..}`, `macro_rules! name`. A macro defined
// elsewhere may write `Self::Name` into the body where no token shows it.
bool is_macro_bang(const Token* t, const Token* begin, const Token* end) {
  return t->is_punct('!') && t != begin && t[-1].is_ident() && t + 1 != end &&
         (t[1].is_group() || t[1].is_ident());
}

// Calls `each(t, end)` for every `Self` of [begin, end) and of the groups inside. In a body
// (`in_body`) the items nested in it are passed over unopened, and `macros` is set where it
// calls one.
template <class Each>
void for_each_self(const ImplBlock& block, const Token* begin, const Token* end, bool in_body,
                   bool& macros, Each each) {
  walk_levels(*block.store, begin, end, [&](const Token* b, const Token* e, int, auto& enter) {
    for (const Token* t = b; t != e;) {
      if (t->is_group()) {
        enter(*t);
      } else if (t->is_ident()) {
        if (is_self_keyword(*t)) {
          each(t, e);
        } else if (const Token* past = in_body ? past_nested_item(t, e) : nullptr) {
          t = past;
          continue;
        }
      } else if (in_body && is_macro_bang(t, b, e)) {
        macros = true;
      }
      ++t;
    }
    return true;
  });
}

// Whether an item carries `#[cfg]` or `#[cfg_attr]`, which may leave it out of the build.
bool is_gated(const ImplItem& item) {
  for (const Attribute& attr : item.attrs) {
    if (is_path_eq(attr.path, "cfg") || is_path_eq(attr.path, "cfg_attr")) return true;
  }
  return false;
}

}  // namespace

ImplAssocTypes::ImplAssocTypes(const ImplBlock& block, const ImplTraitScope& scope)
    : block_(block) {
  if (block.trait_path.empty()) return;
  read_own_types();
  if (types_.empty() && !scope.nameable()) return;

  // The names each method uses, resolved once every method has added the types it names.
  struct Used {
    const FnItem* fn;
    Vec<std::string_view> names;
    bool all;
  };
  Vec<Used> methods;
  for (const ImplItem& item : block_.items) {
    if (!item.fn) continue;
    Used& used = methods.emplace_back(Used{&*item.fn, {}, false});
    read_method(*item.fn, scope.nameable(), used.names, used.all);
  }
  for (AssocType& type : types_) {
    if (!type.item) continue;
    bool macros = false;
    for_each_self(block_, type.begin, type.end, false, macros, [&](const Token* t, const Token* e) {
      if (e - t >= 4 && is_path_sep(t + 1, e) && t[3].is_ident()) {
        if (const AssocType* named = find(t[3].name())) {
          type.names.push_back(static_cast<uint32_t>(named - types_.data()));
        }
      }
    });
  }
  for (uint32_t i = 0; i < types_.size(); ++i) all_types_.types.push_back(i);

  Vec<uint32_t> marks(types_.size(), 0);
  uint32_t stamp = 0;
  for (Used& used : methods) {
    Reach& reach = reach_[used.fn];
    if (used.all) {
      reach = all_types_;
      continue;
    }
    ++stamp;
    Vec<uint32_t> work;
    auto mark = [&](uint32_t i) {
      // Every definition of the name, each under its own `#[cfg]`.
      for (uint32_t j = i; j != kNone; j = types_[j].next) {
        if (marks[j] == stamp) continue;
        marks[j] = stamp;
        work.push_back(j);
      }
    };
    for (std::string_view name : used.names) {
      if (const uint32_t* found = by_name_.find(name)) mark(*found);
    }
    for (size_t k = 0; k < work.size(); ++k) {
      for (uint32_t named : types_[work[k]].names) mark(named);
    }
    std::sort(work.begin(), work.end());
    reach.types = std::move(work);
  }
}

// `type Name = Type;` items; generic ones (`type Name<'a> = ...`) and those with a where clause
// are left alone.
void ImplAssocTypes::read_own_types() {
  for (const ImplItem& item : block_.items) {
    const Tokens& rest = item.rest;
    if (item.fn || rest.size() < 5) continue;
    if (!rest[0].is_keyword("type") || !rest[1].is_ident() || !rest[2].is_punct('=') ||
        !rest.back().is_punct(';')) {
      continue;
    }
    const Token* begin = rest.data() + 3;
    const Token* end = rest.data() + rest.size() - 1;
    bool has_where = false;
    for (const Token* t = begin; t != end; ++t) has_where |= t->is_keyword("where");
    if (has_where) continue;
    auto [first, added] = by_name_.emplace(rest[1].name(), static_cast<uint32_t>(types_.size()));
    AssocType type;
    type.name = rest[1];
    type.item = &item;
    type.begin = begin;
    type.end = end;
    type.gated = is_gated(item);
    if (!added) {
      // A second definition of the name: the name is gated, and the new one joins its chain.
      AssocType* last = &types_[*first];
      while (last->next != kNone) last = &types_[last->next];
      last->next = static_cast<uint32_t>(types_.size());
      types_[*first].gated = true;
    }
    types_.push_back(std::move(type));
  }
  for (AssocType& type : types_) {
    if (type.gated) types_[by_name_[type.name.name()]].gated = true;
  }
}

void ImplAssocTypes::add_named_type(const Token& name) {
  if (by_name_.emplace(name.name(), static_cast<uint32_t>(types_.size())).second) {
    types_.emplace_back().name = name;
  }
}

// Every `Self::Name`; with `discover`, the trait's types among them: `Self::Name::item`
// anywhere (`Self::name::<T>` is a call), and in the signature also `Self::Name` with a
// camel-case name that is not called (`Self::Variant(..)` of an enum is a value).
void ImplAssocTypes::read_method(const FnItem& fn, bool discover, Vec<std::string_view>& used,
                                 bool& reaches_all) {
  for (bool in_body : {false, true}) {
    const Token* begin = in_body ? &fn.body : fn.sig.tokens.data();
    const Token* end = in_body ? &fn.body + 1 : begin + fn.sig.tokens.size();
    for_each_self(block_, begin, end, in_body, reaches_all, [&](const Token* t, const Token* e) {
      if (!is_path_sep(t + 1, e) || e - t < 4 || !t[3].is_ident()) return;
      const Token& name = t[3];
      used.push_back(name.name());
      if (!discover) return;
      const Token* after = t + 4;
      bool projected = is_path_sep(after, e) && e - after > 2 && after[2].is_ident();
      bool typed = !in_body && is_camel_case(name.name()) &&
                   (after == e || !(after->is_group(Delimiter::Parenthesis) ||
                                    after->is_group(Delimiter::Brace) || after->is_punct('<')));
      if (projected || typed) add_named_type(name);
    });
  }
}

const ImplAssocTypes::Reach& ImplAssocTypes::reach(const FnItem& method) const {
  const Reach* found = reach_.find(&method);
  return found == nullptr ? all_types_ : *found;
}

void ImplAssocTypes::print_type_aliases(Quote& q, const FnItem& method) const {
  for (uint32_t i : reach(method).types) {
    const AssocType& type = types_[i];
    if (type.item) continue;
    q.tokens("#[allow(type_alias_bounds, non_camel_case_types)] type")
        .ident(q.out().save(alias_name(type, method.sig.name)), type.name.span())
        .tokens("< __S: ?Sized +");
    print(q, block_.trait_path);
    q.tokens("> = __S ::").copy(type.name).tokens(";");
  }
}

void ImplAssocTypes::print_type_declarations(Quote& q, const FnItem& method) const {
  for (uint32_t i : reach(method).types) {
    const AssocType& type = types_[i];
    if (type.item) print(q, type.item->attrs);
    q.tokens("type").copy(type.name).tokens(": ?Sized;");
  }
}

void ImplAssocTypes::print_type_definitions(Quote& q, const FnItem& method) const {
  for (uint32_t i : reach(method).types) {
    const AssocType& type = types_[i];
    if (type.item) {
      print(q, type.item->attrs);
      print(q, type.item->rest);
    } else {
      q.tokens("type").copy(type.name).tokens("=");
      print_alias_use(q, type, method.sig.name, false);
      q.tokens(";");
    }
  }
}

std::string ImplAssocTypes::alias_name(const AssocType& type, const Token& method) {
  return "__Impl_" + std::string(method.name()) + "__" + std::string(type.name.name());
}

void ImplAssocTypes::print_alias_use(Quote& q, const AssocType& type, const Token& method,
                                     bool self_type) const {
  q.ident(q.out().save(alias_name(type, method)), type.name.span()).tokens("<");
  if (self_type) {
    print(q, block_.self_ty);
  } else {
    q.tokens("Self");
  }
  q.tokens(">");
}

const ImplAssocTypes::AssocType* ImplAssocTypes::find(std::string_view name) const {
  const uint32_t* found = by_name_.find(name);
  return found == nullptr ? nullptr : &types_[*found];
}

}  // namespace morvith
