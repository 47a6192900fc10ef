// morvith-expand: runs the mode its first argument names.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "modes.h"

namespace morvith::cli {

namespace {

void print_help(std::ostream& os) {
  os << "usage: morvith-expand MODE ARGS...\n\nmodes:\n";
  for (const Mode& mode : modes()) os << "  " << mode.usage << "\n";
  os << "  --help          print this help\n";
}

}  // namespace

bool read_file(const std::string& path, std::string& out) {
  // Binary mode keeps the bytes as they are on platforms that translate line ends, so positions
  // count what the file really holds.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::cerr << path << ": error: cannot open: " << std::strerror(errno) << "\n";
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  out = text.str();
  return true;
}

std::unique_ptr<syntax::LexedSource> lex_file(const std::string& path, std::string_view prefix) {
  std::string text;
  // read_file has already printed its error, so null is returned without a second message.
  if (!read_file(path, text)) return nullptr;
  syntax::LexError error;
  std::unique_ptr<syntax::LexedSource> source = syntax::LexedSource::lex(std::move(text), &error);
  if (!source) print_error(path, error.at, std::string(prefix) + error.message);
  return source;
}

std::unique_ptr<FileItems> read_file_items(const std::string& path) {
  auto file = std::make_unique<FileItems>();
  file->source = lex_file(path);
  if (!file->source) return nullptr;
  file->buffer = std::make_unique<syntax::TokenBuffer>(*file->source);
  // One cursor serves both reads: the inner attributes must be taken first, and parse_items
  // continues where they end.
  syntax::Cursor cursor(*file->buffer, file->source->top());
  syntax::Result<morvith::Vec<syntax::Attribute>> inner = syntax::parse_inner_attrs(cursor);
  // A failed attribute read is passed on as a failed item list, so the single test below reports
  // either error. Past that test `inner` is known to hold a value, which makes `*inner` valid.
  syntax::Result<morvith::Vec<syntax::Item>> items =
      inner.ok() ? syntax::parse_items(cursor) : inner.error();
  if (!items.ok()) {
    print_error(path, file->source->position(items.error().start), items.error().message);
    return nullptr;
  }
  file->inner_attrs = std::move(*inner);
  file->items = std::move(items).value();
  return file;
}

void print_error(const std::string& path, syntax::LineCol at, std::string_view message) {
  std::cerr << path << ":" << at.line << ":" << at.column << ": error: " << message << "\n";
}

}  // namespace morvith::cli

int main(int argc, char** argv) {
  using morvith::cli::modes;
  // Stays empty when no argument is given; both loops then find no mode and the help goes to
  // stderr with exit code 2.
  std::string flag = argc > 1 ? argv[1] : "";
  if (flag == "--help" || flag == "-h") {
    morvith::cli::print_help(std::cout);
    return 0;
  }
  for (const auto& mode : modes()) {
    // An exact flag is dropped from the arguments the mode receives.
    if (mode.flag == flag) return mode.run(morvith::Vec<std::string>(argv + 2, argv + argc));
  }
  // A file name, or an option of the default mode, asks for that mode.
  for (const auto& mode : modes()) {
    // The empty test is needed because an empty flag does not start with `-` and would otherwise
    // run the default mode.
    if (!mode.is_default || flag.empty()) continue;
    if (flag[0] != '-' ||
        std::find(mode.options.begin(), mode.options.end(), flag) != mode.options.end()) {
      // Here the first argument is itself input, so it is passed along: `--no-rustfmt a.rs`
      // reaches the mode as both strings, whereas `--expand a.rs` reaches it as `a.rs` alone.
      return mode.run(morvith::Vec<std::string>(argv + 1, argv + argc));
    }
  }
  if (!flag.empty()) std::cerr << "morvith-expand: unknown mode `" << flag << "`\n";
  morvith::cli::print_help(std::cerr);
  return 2;
}
