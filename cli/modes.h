// The modes of morvith-expand. Each mode lives in its own file, which defines the function below
// that describes it; cli/registry.cpp lists them all.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "source/lexer.h"
#include "support/vec.h"
#include "syntax/reader.h"

namespace morvith::cli {

struct Mode {
  std::string_view flag;   // e.g. "--tokens"
  std::string_view usage;  // one help line, e.g. "--tokens FILE   print the lexer's tokens"
  // Runs with the arguments after the flag; returns the exit code.
  int (*run)(const Vec<std::string>& args);
  // The default mode, which runs when the first argument is a file name or one of its options.
  bool is_default = false;
  Vec<std::string_view> options = {};
};

// Every mode, in the order of the help text (cli/registry.cpp).
const Vec<Mode>& modes();
Mode check_mode();
Mode expand_mode();
Mode items_mode();
Mode roundtrip_mode();
Mode tokens_mode();

// Reads a whole file; on failure prints `PATH: error: ...` to stderr and returns false.
bool read_file(const std::string& path, std::string& out);
// Reads and lexes a file; on failure prints the error (`PATH:LINE:COL: error: PREFIX MESSAGE`
// for text that does not lex) and returns null.
std::unique_ptr<syntax::LexedSource> lex_file(const std::string& path,
                                              std::string_view prefix = "");
// A file read to its items: the lexed source, the buffer the items' groups live in, the file's
// inner attributes and its items.
struct FileItems {
  std::unique_ptr<syntax::LexedSource> source;
  std::unique_ptr<syntax::TokenBuffer> buffer;
  Vec<syntax::Attribute> inner_attrs;
  Vec<syntax::Item> items;
};
// Lexes and reads a file; on failure prints the error and returns null.
std::unique_ptr<FileItems> read_file_items(const std::string& path);
// Prints `PATH:LINE:COL: error: MESSAGE` to stderr.
void print_error(const std::string& path, syntax::LineCol at, std::string_view message);

}  // namespace morvith::cli
