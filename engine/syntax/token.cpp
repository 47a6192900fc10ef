/*
 * Loads the tokens inside a group from the source on demand and caches them by group id, whole
 * levels apart from partial heads. Each Stream sits behind its own pointer, so references survive
 * growth of the tables.
 */
#include "syntax/token.h"

#include "support/hash_map.h"

namespace morvith::syntax {

struct TokenBuffer::Loaded {
  HashMap<uint32_t, std::unique_ptr<Stream>> groups;
  HashMap<uint32_t, std::unique_ptr<Stream>> heads;
};

TokenBuffer::TokenBuffer(TokenSource& source) : source_(source), loaded_(new Loaded) {}

TokenBuffer::~TokenBuffer() = default;

const Stream& TokenBuffer::contents(const Token& group) {
  if (std::unique_ptr<Stream>* found = loaded_->groups.find(group.id)) return **found;
  auto stream = std::make_unique<Stream>();
  stream->end_scope = group.close_span();
  if (group.id == kNoId || !source_.load_group(group.id, stream->tokens)) {
    // The emptied stream is cached too, so later calls here do not ask the source again.
    stream->tokens.clear();
    failed_ = true;
  }
  return **loaded_->groups.emplace(group.id, std::move(stream)).first;
}

const Stream& TokenBuffer::head(const Token& group, size_t count) {
  if (std::unique_ptr<Stream>* full = loaded_->groups.find(group.id)) return **full;
  std::unique_ptr<Stream>& slot = loaded_->heads[group.id];
  // Four cached tokens answer a count of 3; a count of 6 replaces the stream, ending earlier
  // references to it.
  if (slot && slot->tokens.size() >= count) return *slot;
  slot = std::make_unique<Stream>();
  slot->end_scope = group.close_span();
  if (group.id == kNoId || !source_.load_group_head(group.id, count, slot->tokens)) {
    slot->tokens.clear();
    failed_ = true;
  }
  return *slot;
}

}  // namespace morvith::syntax
