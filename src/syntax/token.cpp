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

}  // namespace morvith::syntax
