/*
 * Throws the failed check's text, prefixed, so control never returns there.
 */
#include "support/internal_error.h"

namespace morvith {

void fail_internal(const char* what) {
  throw InternalError(std::string("internal error: ") + what);
}

}  // namespace morvith
