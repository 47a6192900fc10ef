// The engine's hash map: open addressing over one Vec of slots, for the few lookups by name or
// id that a linear search would make quadratic (associated types, generic names, loaded groups).
//
// It is here for the reason Vec is (support/vec.h): a standard unordered map compiles about a
// hundred functions per instantiation at opt-level 0, this one about ten. Values do not keep
// their address when the map grows; no caller holds one across an insertion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#include "support/vec.h"

namespace morvith {

inline std::size_t hash_key(std::string_view text) {
  std::uint64_t h = 0xcbf29ce484222325u;  // FNV-1a
  for (char c : text) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3u;
  return static_cast<std::size_t>(h ^ (h >> 32));
}
inline std::size_t hash_key(std::uint32_t id) {
  return static_cast<std::size_t>((id * 0x9e3779b97f4a7c15u) >> 16);
}
template <typename T>
std::size_t hash_key(const T* address) {
  auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(address));
  return static_cast<std::size_t>((bits * 0x9e3779b97f4a7c15u) >> 16);
}

// K is a small key compared with ==; K and V are default-constructible and nothrow-movable.
template <typename K, typename V>
class HashMap {
 public:
  std::size_t size() const { return size_; }

  V* find(const K& key) {
    if (size_ == 0) return nullptr;
    Slot& slot = slots_[slot_of(key)];
    return slot.used ? &slot.value : nullptr;
  }
  const V* find(const K& key) const { return const_cast<HashMap*>(this)->find(key); }
  bool contains(const K& key) const { return find(key) != nullptr; }

  // Stores `value` under `key` unless the key is there already; answers the value under the key
  // and whether this call stored it.
  std::pair<V*, bool> emplace(const K& key, V value) {
    // At most half full, so every probe ends at an empty slot.
    if ((size_ + 1) * 2 > slots_.size()) grow();
    Slot& slot = slots_[slot_of(key)];
    if (slot.used) return {&slot.value, false};
    slot.used = true;
    slot.key = key;
    slot.value = std::move(value);
    ++size_;
    return {&slot.value, true};
  }
  // The value under `key`, a default one stored first when there is none.
  V& operator[](const K& key) { return *emplace(key, V()).first; }

 private:
  struct Slot {
    K key{};
    V value{};
    bool used = false;
  };

  // The slot holding `key`, else the empty slot where it goes; the table is never full.
  std::size_t slot_of(const K& key) const {
    std::size_t mask = slots_.size() - 1;
    std::size_t i = hash_key(key) & mask;
    while (slots_[i].used && !(slots_[i].key == key)) i = (i + 1) & mask;
    return i;
  }
  void grow() {
    Vec<Slot> old = std::move(slots_);
    slots_ = Vec<Slot>(old.empty() ? 16 : old.size() * 2);
    for (Slot& slot : old) {
      if (slot.used) slots_[slot_of(slot.key)] = std::move(slot);
    }
  }

  Vec<Slot> slots_;
  std::size_t size_ = 0;
};

}  // namespace morvith
