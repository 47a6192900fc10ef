// Internal failures of the engine (a broken invariant, a source that cannot serve a group) are
// thrown as InternalError and turned into a compile error at the call site by the C ABI entry;
// they never reach the compiler as a crash.
#pragma once

#include <stdexcept>
#include <string>

#include "support/internal_check.h"

namespace morvith {

class InternalError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace morvith
