#include "syntax/escape.h"

namespace morvith::syntax {

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

char at(std::string_view body, size_t i) {
  return i < body.size() ? body[i] : '\0';
}

// `{` 1 to 6 hex digits (underscores after the first) `}`, a Unicode scalar value; `i` is just
// after the `u`.
void read_unicode(std::string_view body, size_t& i, Escape& e) {
  if (at(body, i) != '{') {
    e.error = "incorrect unicode escape sequence";
    return;
  }
  ++i;
  if (at(body, i) == '_') {
    e.error = "invalid start of unicode escape: `_`";
    return;
  }
  int digits = 0;
  while (i < body.size() && body[i] != '}') {
    char c = body[i++];
    if (c == '_') continue;
    int d = hex_digit(c);
    if (d < 0) {
      e.error = "invalid character in unicode escape";
      return;
    }
    if (++digits > 6) {
      e.error = "overlong unicode escape";
      return;
    }
    e.value = e.value * 16 + static_cast<char32_t>(d);
  }
  if (i >= body.size()) {
    e.error = "unterminated unicode escape";
    return;
  }
  ++i;  // `}`
  if (digits == 0) {
    e.error = "empty unicode escape";
  } else if (e.value > 0x10FFFF) {
    e.error = "invalid unicode character escape";
  } else if (e.value >= 0xD800 && e.value <= 0xDFFF) {
    e.error = "invalid unicode character escape: surrogate";
  }
}

bool is_continuation_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

}  // namespace

Escape read_escape(std::string_view body, size_t& i) {
  Escape e;
  e.letter = at(body, i + 1);
  i += 2;
  switch (e.letter) {
    case 'n':
      e.value = '\n';
      break;
    case 'r':
      e.value = '\r';
      break;
    case 't':
      e.value = '\t';
      break;
    case '\\':
    case '\'':
    case '"':
      e.value = static_cast<unsigned char>(e.letter);
      break;
    case '0':
      e.value = 0;
      break;
    case 'x': {
      int hi = hex_digit(at(body, i));
      int lo = hex_digit(at(body, i + 1));
      if (i + 2 > body.size() || hi < 0 || lo < 0) {
        e.error = "invalid numeric character escape";
        break;
      }
      e.value = static_cast<char32_t>(hi * 16 + lo);
      i += 2;
      break;
    }
    case 'u':
      read_unicode(body, i, e);
      break;
    case '\r':  // CRLF in a literal's text that did not come through the lexer
      if (at(body, i) != '\n') {
        e.error = "unknown character escape";
        break;
      }
      [[fallthrough]];
    case '\n':
      e.continuation = true;
      while (i < body.size() && is_continuation_space(body[i])) ++i;
      break;
    default:
      e.error = "unknown character escape";
  }
  return e;
}

}  // namespace morvith::syntax
