// The engine's side of the wire format of ffi.h: input records become tokens, an output stream
// becomes records.
#pragma once

#include <cstdint>
#include <string>

#include "abi/ffi.h"
#include "support/vec.h"
#include "syntax/arena.h"
#include "syntax/output.h"
#include "syntax/token.h"

namespace morvith::wire {

// Token ids stay below this, so that every span id (id + 1) * 4 + part fits in 32 bits.
inline constexpr uint32_t kIdLimit = (UINT32_MAX / 4) - 1;

// Decodes one level of input records into tokens. The bytes are copied into `arena` first (the
// bridge reuses its buffer between callbacks) and token texts view the copy. Throws
// InternalError for a record that is truncated, of an unknown kind, or carries a bad id or text.
Vec<syntax::Token> decode_level(mv_slice records, syntax::Arena& arena);

// Serves the contents of groups through the bridge's callback.
class WireSource : public syntax::TokenSource {
 public:
  WireSource(mv_load_group_fn load_group, void* ctx) : load_group_(load_group), ctx_(ctx) {}

  // False when the bridge refuses the group or answers with malformed records.
  bool load_group(uint32_t group_id, Vec<syntax::Token>& out) override;
  bool load_group_head(uint32_t group_id, size_t count, Vec<syntax::Token>& out) override;

  // Holds the copied bytes of every level, so token texts live as long as the source.
  syntax::Arena& arena() { return arena_; }

 private:
  bool load(uint32_t group_id, uint32_t max_trees, Vec<syntax::Token>& out);

  mv_load_group_fn load_group_;
  void* ctx_;
  syntax::Arena arena_;
};

// Appends the records of `stream` to `bytes`. Throws InternalError for a record the bridge could
// not resolve (a copy of a token that is not from the input, a text longer than 4 GiB).
void encode_output(const syntax::OutStream& stream, std::string& bytes);

}  // namespace morvith::wire
