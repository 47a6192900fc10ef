#include "syntax/token.h"

#include <unordered_map>

namespace morvith::syntax {

struct TokenBuffer::Loaded {
  std::unordered_map<uint32_t, std::unique_ptr<Stream>> groups;
  std::unordered_map<uint32_t, std::unique_ptr<Stream>> heads;
};

TokenBuffer::TokenBuffer(TokenSource& source) : source_(source), loaded_(new Loaded) {}

TokenBuffer::~TokenBuffer() = default;

const Stream& TokenBuffer::contents(const Token& group) {
  auto found = loaded_->groups.find(group.id);
  if (found != loaded_->groups.end()) return *found->second;
  auto stream = std::make_unique<Stream>();
  stream->end_scope = group.close_span();
  if (group.id == kNoId || !source_.load_group(group.id, stream->tokens)) {
    stream->tokens.clear();
    failed_ = true;
  }
  return *loaded_->groups.emplace(group.id, std::move(stream)).first->second;
}

const Stream& TokenBuffer::head(const Token& group, size_t count) {
  auto full = loaded_->groups.find(group.id);
  if (full != loaded_->groups.end()) return *full->second;
  std::unique_ptr<Stream>& slot = loaded_->heads[group.id];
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
