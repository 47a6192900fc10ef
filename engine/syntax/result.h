// Results as values: a value or one syntax error. No exceptions for control flow.
#pragma once

#include <new>
#include <string>
#include <type_traits>
#include <utility>

#include "support/internal_check.h"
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

// The error of a failed Result, owned through a pointer: every reader returns early on an error
// from the reader it called, and handing the error on is then a pointer move instead of a string
// move and destruction inlined at each return. Empty once moved from, and in a Result that holds
// a value.
class Failure {
 public:
  explicit Failure(SyntaxError&& error);
  explicit Failure(const SyntaxError& error);
  Failure(const Failure& other);
  Failure(Failure&& other) noexcept : error_(std::exchange(other.error_, nullptr)) {}
  Failure& operator=(const Failure& other);
  Failure& operator=(Failure&& other) noexcept {
    std::swap(error_, other.error_);
    return *this;
  }
  ~Failure() {
    if (error_) release();
  }

  bool empty() const { return error_ == nullptr; }
  SyntaxError& error() const { return *error_; }

 private:
  friend class ResultBase;
  Failure() noexcept : error_(nullptr) {}
  void release();

  SyntaxError* error_;
};

// What every Result holds besides its value: whether the value lives, and the failure otherwise.
// Not a template, so the error side is compiled once rather than for every value type.
class ResultBase {
 public:
  bool ok() const { return ok_; }
  explicit operator bool() const { return ok(); }

  // Asking an error for its value (or a value for its error) is a broken invariant of the
  // engine: it fails as an internal error instead of reading an empty slot.
  SyntaxError& error() & {
    check_error();
    return failure_.error();
  }
  const SyntaxError& error() const& {
    check_error();
    return failure_.error();
  }
  SyntaxError&& error() && {
    check_error();
    return std::move(failure_.error());
  }
  // The error, to hand on as the failure of another Result.
  Failure&& failure() && {
    check_error();
    return std::move(failure_);
  }

 protected:
  explicit ResultBase(bool ok) : ok_(ok) {}
  explicit ResultBase(Failure&& failure) : failure_(std::move(failure)) {}

  void check_value() const { MV_CHECK(ok_, "the value of a failed result"); }
  void check_error() const { MV_CHECK(!failure_.empty(), "the error of a successful result"); }

  bool ok_ = false;
  Failure failure_;  // empty while the value lives, and once handed on
};

// The value lives in a union beside the failure rather than in a std::optional: a Result is
// instantiated for every node type a reader returns, and the optional's layers of helpers cost
// each of them compile time for nothing.
template <class T>
class [[nodiscard]] Result : public ResultBase {
 public:
  // Implicit by design, so a reader returns its value or its error alike. Values are taken by
  // reference: nodes are large, and a by-value parameter would move each one twice.
  Result(const T& value) : ResultBase(true) { new (&value_) T(value); }        // NOLINT
  Result(T&& value) : ResultBase(true) { new (&value_) T(std::move(value)); }  // NOLINT
  Result(SyntaxError&& error) : ResultBase(Failure(std::move(error))) {}       // NOLINT
  Result(const SyntaxError& error) : ResultBase(Failure(error)) {}             // NOLINT
  Result(Failure&& failure) : ResultBase(std::move(failure)) {}                // NOLINT
  Result(const Result& other) : ResultBase(other) {
    if (ok_) new (&value_) T(other.value_);
  }
  Result(Result&& other) noexcept(std::is_nothrow_move_constructible_v<T>)
      : ResultBase(std::move(other)) {
    if (ok_) new (&value_) T(std::move(other.value_));
  }
  // Copies first, so a copy that throws leaves this result as it was.
  Result& operator=(const Result& other) { return *this = Result(other); }
  Result& operator=(Result&& other) noexcept(std::is_nothrow_move_constructible_v<T>) {
    if (this != &other) {
      this->~Result();
      new (this) Result(std::move(other));
    }
    return *this;
  }
  ~Result() {
    if (ok_) value_.~T();
  }

  T& value() & {
    check_value();
    return value_;
  }
  const T& value() const& {
    check_value();
    return value_;
  }
  T&& value() && {
    check_value();
    return std::move(value_);
  }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }

 private:
  union {
    T value_;
  };
};

// For parsers that produce nothing but success or an error.
struct Unit {};
using Status = Result<Unit>;
inline Status ok_status() {
  return Unit{};
}

}  // namespace morvith::syntax

// Propagates an error from an expression of Result type; evaluates to nothing on success.
#define MV_TRY(expr)                                                      \
  do {                                                                    \
    auto mv_try_result_ = (expr);                                         \
    if (!mv_try_result_.ok()) return std::move(mv_try_result_).failure(); \
  } while (0)

// Declares `var` from the value of a Result expression, or returns its error.
#define MV_TRY_ASSIGN(var, expr)                                      \
  auto var##_result_ = (expr);                                        \
  if (!var##_result_.ok()) return std::move(var##_result_).failure(); \
  auto var = std::move(var##_result_).value()
