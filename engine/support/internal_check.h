// The engine's invariant checks: a failed check throws InternalError (internal_error.h), which the
// C ABI entry turns into a compile error at the call site. Kept apart from the exception class,
// so the headers every reader includes need no <stdexcept>.
#pragma once

namespace morvith {

// Throws InternalError("internal error: " + what). Out of line, so a check costs its callers a
// compare and a call.
[[noreturn]] void fail_internal(const char* what);

}  // namespace morvith

#define MV_CHECK(cond, what)                     \
  do {                                           \
    if (!(cond)) ::morvith::fail_internal(what); \
  } while (0)
