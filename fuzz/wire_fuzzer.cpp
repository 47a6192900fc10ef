// Arbitrary bytes through the C ABI entry, as input records from a bridge that may be broken.
// Layout of a fuzz input: one byte choosing the macro (values past the two kinds test the
// unknown-kind path), then chunks of a little-endian u16 length and that many bytes: the argument
// records, the item records, then the records served for group id 0, 1, 2, ... (a group without
// a chunk is refused by the callback). Any status is fine; a crash, a leak or a sanitizer report
// is not.
#include <cstddef>
#include <cstdint>

#include "abi/ffi.h"
#include "support/vec.h"

namespace {

struct Chunks {
  morvith::Vec<mv_slice> slices;
  int calls = 0;
};

// Serves a group's whole chunk whatever `max_trees` asks: a bridge may give more than asked.
int32_t load_group(void* ctx, uint32_t group_id, uint32_t /*max_trees*/, mv_slice* out) {
  Chunks& chunks = *static_cast<Chunks*>(ctx);
  ++chunks.calls;
  const size_t index = size_t{group_id} + 2;
  if (index >= chunks.slices.size()) return 1;
  *out = chunks.slices[index];
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint32_t macro_kind = data[0] % 3;
  Chunks chunks;
  size_t pos = 1;
  while (pos < size) {
    size_t len = data[pos];
    if (pos + 1 < size) len |= size_t{data[pos + 1]} << 8;
    pos += 2;
    if (pos > size) pos = size;
    if (len > size - pos) len = size - pos;
    chunks.slices.push_back(mv_slice{data + pos, len});
    pos += len;
  }
  while (chunks.slices.size() < 2) chunks.slices.push_back(mv_slice{nullptr, 0});
  mv_buffer out{nullptr, 0};
  morvith_expand(macro_kind, chunks.slices[0], chunks.slices[1], load_group, &chunks, &out);
  morvith_free(&out);
  if (out.ptr != nullptr || out.len != 0) __builtin_trap();
  return 0;
}
