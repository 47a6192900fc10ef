/*
 * Gives each Failure its own heap copy of a SyntaxError, freed on release.
 */
#include "syntax/result.h"

namespace morvith::syntax {

Failure::Failure(SyntaxError&& error) : error_(new SyntaxError(std::move(error))) {}

Failure::Failure(const SyntaxError& error) : error_(new SyntaxError(error)) {}

Failure::Failure(const Failure& other)
    : error_(other.error_ ? new SyntaxError(*other.error_) : nullptr) {}

Failure& Failure::operator=(const Failure& other) {
  // Copying before the swap keeps the old error if allocation throws; `copy` then frees it.
  Failure copy(other);
  std::swap(error_, copy.error_);
  return *this;
}

void Failure::release() {
  delete error_;
}

}  // namespace morvith::syntax
