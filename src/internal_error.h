// Internal failures of the engine (a broken invariant, a source that cannot serve a group) are
// thrown as InternalError and turned into a compile error at the call site by the C ABI entry;
// they never reach the compiler as a crash.
#pragma once

#include <stdexcept>
#include <string>

namespace morvith {

class InternalError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws InternalError("internal error: " + what). Out of line, so a check costs its callers a
// compare and a call.
[[noreturn]] void fail_internal(const char* what);

}  // namespace morvith

#define MV_CHECK(cond, what)                     \
  do {                                           \
    if (!(cond)) ::morvith::fail_internal(what); \
  } while (0)
