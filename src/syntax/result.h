// Results as values: a value or one syntax error. No exceptions for control flow.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "internal_error.h"
#include "syntax/token.h"

namespace morvith::syntax {

// One message with a start and an end span. Errors the engine raises itself have both spans equal
// to one anchor; errors about a whole node span its first to its last token.
struct SyntaxError {
  std::string message;
  SpanId start = kCallSite;
  SpanId end = kCallSite;

  static SyntaxError at(SpanId span, std::string message) {
    return SyntaxError{std::move(message), span, span};
  }
};

template <class T>
class [[nodiscard]] Result {
 public:
  // Implicit by design, so a reader returns its value or its error alike. Values are taken by
  // reference: nodes are large, and a by-value parameter would move each one twice.
  Result(const T& value) : value_(value) {}                // NOLINT
  Result(T&& value) : value_(std::move(value)) {}          // NOLINT
  Result(SyntaxError error) : error_(std::move(error)) {}  // NOLINT

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }

  // Asking an error for its value (or a value for its error) is a broken invariant of the
  // engine: it fails as an internal error instead of reading an empty slot.
  T& value() & {
    check_value();
    return *value_;
  }
  const T& value() const& {
    check_value();
    return *value_;
  }
  T&& value() && {
    check_value();
    return std::move(*value_);
  }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }

  SyntaxError& error() & {
    check_error();
    return *error_;
  }
  const SyntaxError& error() const& {
    check_error();
    return *error_;
  }
  SyntaxError&& error() && {
    check_error();
    return std::move(*error_);
  }

 private:
  void check_value() const { MV_CHECK(value_.has_value(), "the value of a failed result"); }
  void check_error() const { MV_CHECK(error_.has_value(), "the error of a successful result"); }

  std::optional<T> value_;
  std::optional<SyntaxError> error_;
};

// For parsers that produce nothing but success or an error.
struct Unit {};
using Status = Result<Unit>;
inline Status ok_status() {
  return Unit{};
}

}  // namespace morvith::syntax

// Propagates an error from an expression of Result type; evaluates to nothing on success.
#define MV_TRY(expr)                                                    \
  do {                                                                  \
    auto mv_try_result_ = (expr);                                       \
    if (!mv_try_result_.ok()) return std::move(mv_try_result_).error(); \
  } while (0)

// Declares `var` from the value of a Result expression, or returns its error.
#define MV_TRY_ASSIGN(var, expr)                                    \
  auto var##_result_ = (expr);                                      \
  if (!var##_result_.ok()) return std::move(var##_result_).error(); \
  auto var = std::move(var##_result_).value()
