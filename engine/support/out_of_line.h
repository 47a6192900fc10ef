// Copy, move and destruction of a value type declared in its header and defined once in a .cpp.
//
// Inlined, each function would carry the destruction of every such value alive at each of its
// early returns (the readers and transformations return early on every error), and every
// container of them its own copy of their moves; out of line they are one call each, compiled
// once. Moves are noexcept, so vectors move rather than copy. Copy assignment is left undeclared
// (so deleted): none of these values is copy-assigned.
#pragma once

#define MV_OUT_OF_LINE_MEMBERS(T) \
  T();                            \
  T(const T&);                    \
  T(T&&) noexcept;                \
  T& operator=(T&&) noexcept;     \
  ~T()

#define MV_DEFINE_OUT_OF_LINE_MEMBERS(T)   \
  T::T() = default;                        \
  T::T(const T&) = default;                \
  T::T(T&&) noexcept = default;            \
  T& T::operator=(T&&) noexcept = default; \
  T::~T() = default
