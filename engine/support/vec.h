// The engine's growable array: std::vector's interface, as much of it as the engine uses, in
// one shallow class template.
//
// An unoptimised build compiles every layer of a standard container it uses, per element type
// (the vector's base, its allocator traits, its iterator class, the relocation helpers), and runs
// each layer as a call. This one has raw pointers as iterators and one function per operation, so
// a default (opt-level 0) build compiles far fewer functions and the unoptimised engine runs its
// loops without a call per step; doc/PERFORMANCE.md has the figures.
//
// Guarantees kept from std::vector: an element appended may refer into the array itself (the new
// element is built before the old ones move); a failed append leaves the array as it was; moves
// of the array never throw. Elements must be nothrow-movable, which every engine type is.
#pragma once

#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <new>
#include <type_traits>
#include <utility>

// Accessors too small to be worth a call, inlined even at opt-level 0 (where each would
// otherwise be compiled and called once per element type).
#if defined(__GNUC__) || defined(__clang__)
#define MV_ACCESSOR __attribute__((always_inline)) inline
#else
#define MV_ACCESSOR inline
#endif

namespace morvith {

template <typename T>
class Vec {
 public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;
  using size_type = std::size_t;

  Vec() noexcept = default;
  explicit Vec(std::size_t n) : Vec() { resize(n); }
  Vec(std::size_t n, const T& value) : Vec() { assign(n, value); }
  // The delegation to Vec() makes each of these a constructed object before the first element
  // is copied, so the destructor frees what a throwing copy leaves behind.
  Vec(std::initializer_list<T> init) : Vec() { append(init.begin(), init.end()); }
  template <typename It, typename = typename std::iterator_traits<It>::iterator_category>
  Vec(It first, It last) : Vec() {
    append(first, last);
  }
  Vec(const Vec& other) : Vec() { append(other.begin(), other.end()); }
  Vec(Vec&& other) noexcept : data_(other.data_), size_(other.size_), capacity_(other.capacity_) {
    other.data_ = nullptr;
    other.size_ = other.capacity_ = 0;
  }
  Vec& operator=(const Vec& other) {
    if (this != &other) {
      Vec copy(other);
      swap(copy);
    }
    return *this;
  }
  Vec& operator=(Vec&& other) noexcept {
    Vec moved(std::move(other));
    swap(moved);
    return *this;
  }
  ~Vec() {
    clear();
    release(data_, capacity_);
  }

  void swap(Vec& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }

  MV_ACCESSOR std::size_t size() const noexcept { return size_; }
  MV_ACCESSOR std::size_t capacity() const noexcept { return capacity_; }
  MV_ACCESSOR bool empty() const noexcept { return size_ == 0; }
  MV_ACCESSOR T* begin() noexcept { return data_; }
  MV_ACCESSOR T* end() noexcept { return data_ + size_; }
  MV_ACCESSOR const T* begin() const noexcept { return data_; }
  MV_ACCESSOR const T* end() const noexcept { return data_ + size_; }
  MV_ACCESSOR T* data() noexcept { return data_; }
  MV_ACCESSOR const T* data() const noexcept { return data_; }
  MV_ACCESSOR T& operator[](std::size_t i) noexcept { return data_[i]; }
  MV_ACCESSOR const T& operator[](std::size_t i) const noexcept { return data_[i]; }
  MV_ACCESSOR T& front() noexcept { return data_[0]; }
  MV_ACCESSOR const T& front() const noexcept { return data_[0]; }
  MV_ACCESSOR T& back() noexcept { return data_[size_ - 1]; }
  MV_ACCESSOR const T& back() const noexcept { return data_[size_ - 1]; }

  void push_back(const T& value) { emplace_back(value); }
  void push_back(T&& value) { emplace_back(std::move(value)); }
  template <typename... Args>
  T& emplace_back(Args&&... args) {
    if (size_ < capacity_) {
      new (data_ + size_) T(std::forward<Args>(args)...);
    } else {
      // The new element first, in the new storage: its arguments may refer into the old one.
      std::size_t capacity = grown(size_ + 1);
      T* fresh = allocate(capacity);
      try {
        new (fresh + size_) T(std::forward<Args>(args)...);
      } catch (...) {
        release(fresh, capacity);
        throw;
      }
      relocate_to(fresh, capacity);
    }
    return data_[size_++];
  }
  void pop_back() noexcept { data_[--size_].~T(); }
  void clear() noexcept {
    while (size_ > 0) data_[--size_].~T();
  }
  void reserve(std::size_t n) {
    if (n > capacity_) relocate_to(allocate(n), n);
  }
  // New elements are value-initialised (zero for numbers), as std::vector's are.
  void resize(std::size_t n) {
    while (size_ > n) pop_back();
    reserve(n);
    if constexpr (std::is_trivially_default_constructible_v<T>) {
      if (n > size_) std::memset(static_cast<void*>(data_ + size_), 0, (n - size_) * sizeof(T));
      size_ = n;
    } else {
      for (; size_ < n; ++size_) new (data_ + size_) T();
    }
  }

  // Inserts copies of [first, last) before `at`; they must not come from this array.
  template <typename It, typename = typename std::iterator_traits<It>::iterator_category>
  T* insert(T* at, It first, It last) {
    std::size_t index = static_cast<std::size_t>(at - data_);
    std::size_t old_size = size_;
    append(first, last);
    // Rotate the appended run into place: [index, old) and [old, size) swap sides.
    reverse(index, old_size);
    reverse(old_size, size_);
    reverse(index, size_);
    return data_ + index;
  }
  T* erase(T* first, T* last) {
    if (first == last) return first;
    T* out = first;
    for (T* p = last; p != end(); ++p) *out++ = std::move(*p);
    while (end() != out) pop_back();
    return first;
  }
  template <typename It, typename = typename std::iterator_traits<It>::iterator_category>
  void assign(It first, It last) {
    clear();
    append(first, last);
  }
  void assign(std::size_t n, const T& value) {
    clear();
    reserve(n);
    for (; size_ < n; ++size_) new (data_ + size_) T(value);
  }

 private:
  template <typename It>
  void append(It first, It last) {
    if constexpr (std::is_base_of_v<std::random_access_iterator_tag,
                                    typename std::iterator_traits<It>::iterator_category>) {
      // Exact into an empty array (a copy), else geometric as for one element: a run of small
      // appends must not copy the array once each.
      std::size_t need = size_ + static_cast<std::size_t>(last - first);
      if (need > capacity_) reserve(capacity_ == 0 ? need : grown(need));
      if constexpr (std::is_pointer_v<It> && std::is_trivially_copyable_v<T> &&
                    std::is_same_v<std::remove_cv_t<std::remove_pointer_t<It>>, T>) {
        if (first != last)
          std::memcpy(static_cast<void*>(end()), first, (need - size_) * sizeof(T));
        size_ = need;
        return;
      }
    }
    for (; first != last; ++first) emplace_back(*first);
  }
  void reverse(std::size_t from, std::size_t to) noexcept {
    while (from + 1 < to) {
      using std::swap;
      swap(data_[from++], data_[--to]);
    }
  }
  // Sized where the compiler has sized deallocation (Clang before 19 does not by default), as
  // std::allocator frees: an allocator can then free without looking the size up (rustc's does,
  // where the engine runs).
  static void release(T* data, std::size_t capacity) noexcept {
    if (data == nullptr) return;
#if defined(__cpp_sized_deallocation)
    ::operator delete(static_cast<void*>(data), capacity * sizeof(T));
#else
    (void)capacity;
    ::operator delete(static_cast<void*>(data));
#endif
  }
  static T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
    return static_cast<T*>(::operator new(n * sizeof(T)));
  }
  std::size_t grown(std::size_t need) const noexcept {
    std::size_t doubled = capacity_ ? capacity_ * 2 : 4;
    return doubled < need ? need : doubled;
  }
  // Moves the elements into `fresh` (of `capacity` elements) and frees the old storage.
  void relocate_to(T* fresh, std::size_t capacity) noexcept {
    static_assert(std::is_nothrow_move_constructible_v<T>,
                  "Vec moves its elements when it grows, which must not throw");
    if constexpr (std::is_trivially_copyable_v<T>) {
      if (size_ > 0) std::memcpy(static_cast<void*>(fresh), data_, size_ * sizeof(T));
    } else {
      for (std::size_t i = 0; i < size_; ++i) {
        new (fresh + i) T(std::move(data_[i]));
        data_[i].~T();
      }
    }
    release(data_, capacity_);
    data_ = fresh;
    capacity_ = capacity;
  }

  T* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

template <typename T>
bool operator==(const Vec<T>& a, const Vec<T>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!(a[i] == b[i])) return false;
  }
  return true;
}

template <typename T>
bool operator!=(const Vec<T>& a, const Vec<T>& b) {
  return !(a == b);
}

}  // namespace morvith
