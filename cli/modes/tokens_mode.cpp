// `--tokens FILE`: the lexer's tokens, one per line as `LINE:COL KIND TEXT`.
#include <iostream>

#include "modes.h"
#include "source/lexer.h"

namespace morvith::cli {

namespace {

using syntax::close_char;
using syntax::Delimiter;
using syntax::LexedSource;
using syntax::open_char;
using syntax::SpanPart;
using syntax::Token;

void print_at(std::ostream& os, syntax::LineCol at) {
  os << at.line << ':' << at.column << ' ';
}

// Walks the tree with an explicit stack, so any nesting depth prints.
void print_tokens(std::ostream& os, const LexedSource& source) {
  struct Level {
    const Vec<Token>* tokens;
    size_t next;
    const Token* group;  // null at the top level
  };
  Vec<Level> stack{{&source.top().tokens, 0, nullptr}};
  while (!stack.empty()) {
    Level& level = stack.back();
    if (level.next == level.tokens->size()) {
      if (level.group) {
        // The close delimiter is not a token in the tree; its position is looked up through a span
        // made from the group's id and the Close part.
        print_at(os, source.position(syntax::make_span(level.group->id, SpanPart::Close)));
        os << "close" << close_char(level.group->delimiter) << '\n';
      }
      stack.pop_back();
      continue;
    }
    // The index must advance before the push_back below, which may reallocate the stack and
    // invalidate `level`. Left until later, the same group would be opened again on return to this
    // level.
    const Token& t = (*level.tokens)[level.next++];
    print_at(os, source.position(t.span()));
    switch (t.kind) {
      case syntax::TokenKind::Ident:
        os << "ident " << t.text << '\n';
        break;
      case syntax::TokenKind::Punct:
        os << (t.spacing == syntax::Spacing::Joint ? "punct-joint " : "punct-alone ") << t.text
           << '\n';
        break;
      case syntax::TokenKind::Literal:
        os << "literal " << t.text << '\n';
        break;
      case syntax::TokenKind::Group:
        os << "open" << open_char(t.delimiter) << '\n';
        stack.push_back(Level{&source.contents(t.id), 0, &t});
        break;
    }
  }
}

int run_tokens(const Vec<std::string>& args) {
  if (args.size() != 1) {
    std::cerr << "usage: morvith-expand --tokens FILE\n";
    return 2;
  }
  std::unique_ptr<LexedSource> source = lex_file(args[0]);
  if (!source) return 1;
  // The output is many short writes; detaching the C++ streams from C stdio lets cout buffer them
  // itself.
  std::ios::sync_with_stdio(false);
  print_tokens(std::cout, *source);
  // Flushing before the test makes a failed write, such as one to a full disk, show in the
  // stream's state and so in the exit code.
  std::cout.flush();
  return std::cout ? 0 : 1;
}

}  // namespace

Mode tokens_mode() {
  return {"--tokens",
          "--tokens FILE   print the tokens of FILE, one per line: LINE:COL KIND TEXT\n"
          "                  (KIND: ident, punct-joint, punct-alone, literal, open( open[\n"
          "                  open{, close) close] close}; TEXT is empty for delimiters)",
          run_tokens};
}

}  // namespace morvith::cli
