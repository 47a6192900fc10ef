// Storage for the texts of input tokens that have no other home.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "support/vec.h"

namespace morvith::syntax {

// Owns the texts an input source makes for its tokens (copied wire bytes, synthesized doc
// literals), so that their views live as long as the source.
class Arena {
 public:
  std::string_view save(std::string text) {
    strings_.push_back(std::make_unique<std::string>(std::move(text)));
    return *strings_.back();
  }

 private:
  // Each text in its own allocation, so a saved view never moves (not even a short text's, which
  // a std::string holds inline).
  Vec<std::unique_ptr<std::string>> strings_;
};

}  // namespace morvith::syntax
