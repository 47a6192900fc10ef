/*
 * Loads the tokens of a group on first request and caches them by group id, in full or as a head.
 * A failed load leaves an empty stream in the cache and sets `failed_`, so an empty result alone
 * does not prove an empty group.
 */
#include "syntax/token.h"

namespace morvith::syntax {

const Stream& TokenBuffer::contents(const Token& group) {
  auto found = groups_.find(group.id);
  if (found != groups_.end()) return *found->second;
  auto stream = std::make_unique<Stream>();
  stream->end_scope = group.close_span();
  if (group.id == kNoId || !source_.load_group(group.id, stream->tokens)) {
    stream->tokens.clear();
    failed_ = true;
  }
  return *groups_.emplace(group.id, std::move(stream)).first->second;
}

const Stream& TokenBuffer::head(const Token& group, size_t count) {
  // Full contents serve any head, so the result may hold more than `count` tokens.
  auto full = groups_.find(group.id);
  if (full != groups_.end()) return *full->second;
  std::unique_ptr<Stream>& slot = heads_[group.id];
  if (slot && slot->tokens.size() >= count) return *slot;
  // Replaces a head that is too short, which ends references returned for it earlier.
  slot = std::make_unique<Stream>();
  slot->end_scope = group.close_span();
  if (group.id == kNoId || !source_.load_group_head(group.id, count, slot->tokens)) {
    slot->tokens.clear();
    failed_ = true;
  }
  return *slot;
}

}  // namespace morvith::syntax
