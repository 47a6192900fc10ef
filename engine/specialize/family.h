// The family form of `unsafe_target_feature_specialize`: besides the copies, a module with the
// annotated module's name whose functions each choose the copy the CPU can run, so that the
// features are written once and an entry point calls only copies made for what it checks.
#pragma once

#include <string>

#include "features/feature_literal.h"
#include "specialize/args.h"
#include "support/vec.h"
#include "syntax/ast.h"
#include "syntax/output.h"

namespace morvith {

// A copy the choosers can call, in argument order.
struct FamilyCopy {
  std::string name;  // the copy module's name
  FeatureList features;
  const SpecializeArg* arg = nullptr;  // the argument that made it
};

// The module of choosers: the annotated module's `#[cfg]`s, docs, visibility and name; its `use`
// items; and per name of a public, safe free function of the module, a chooser calling that name
// in each copy that keeps such a function, then in `fallback`.
syntax::OutStream dispatch_family(const syntax::Item& module, const Vec<FamilyCopy>& copies,
                                  const DispatchArg& dispatch);

}  // namespace morvith
