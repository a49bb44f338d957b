/*
 * Parses JSON text by recursive descent over a single offset that only moves forward. White space
 * is skipped before a token, and failures come back as error values. When a token starts with the
 * wrong byte, that byte is stepped over before the error is made, so the reported column counts
 * it. A failure does not rewind the offset, so a caller has to give up at the first error and not
 * try another reading. A document is complete only once finish has accepted what follows its
 * top-level value.
 */
#include "update/json_cursor.h"

#include <charconv>
#include <cstdlib>

#include "util/text.h"

namespace qv::update {
namespace {

bool is_json_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Puts six bits into each trailing byte and the rest into the first: 0xE9 gives 0xC3 0xA9, and
// 0x20AC gives 0xE2 0x82 0xAC. The caller must rule out surrogates, which would be encoded as they
// stand.
void append_utf8(std::string& out, char32_t code_point) {
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    out += static_cast<char>(0xC0 | (code_point >> 6));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    out += static_cast<char>(0xE0 | (code_point >> 12));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code_point >> 18));
    out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

}  // namespace

Error JsonCursor::fail(std::string_view message) const {
  std::size_t line = 1;
  std::size_t column = 0;
  for (std::size_t i = 0; i < offset_ && i < text_.size(); ++i) {
    if (text_[i] == '\n') {
      ++line;
      column = 0;
    } else {
      ++column;
    }
  }
  return error(std::string(message) + " at line " + std::to_string(line) + " column " + std::to_string(column));
}

Error JsonCursor::end_inside(std::string_view what) const { return fail("EOF while parsing " + std::string(what)); }

void JsonCursor::skip_white_space() {
  while (offset_ < text_.size() && is_json_space(text_[offset_])) ++offset_;
}

char JsonCursor::peek() {
  skip_white_space();
  return offset_ < text_.size() ? text_[offset_] : '\0';
}

bool JsonCursor::at_end() {
  skip_white_space();
  return offset_ >= text_.size();
}

Status JsonCursor::expect(char c) {
  if (at_end()) return end_inside("a value");
  if (text_[offset_] != c) {
    ++offset_;
    return fail(std::string("expected `") + c + "`");
  }
  ++offset_;
  return ok_status();
}

bool JsonCursor::take(char c) {
  // peek gives '\0' both at the end and for a zero byte in the text; at_end tells the two apart
  // when `c` is '\0'.
  if (peek() != c || at_end()) return false;
  ++offset_;
  return true;
}

Result<std::string> JsonCursor::read_string() {
  if (at_end()) return end_inside("a value");
  if (text_[offset_] != '"') {
    ++offset_;
    return fail("expected a string");
  }
  ++offset_;
  std::string out;
  // From here on white space is content, so the offset is used directly and nothing is skipped.
  while (true) {
    if (offset_ >= text_.size()) return end_inside("a string");
    char c = text_[offset_++];
    if (c == '"') break;
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would be
    // refused as control characters.
    if (static_cast<unsigned char>(c) < 0x20)
      return fail("control character (\\u0000-\\u001F) found while parsing a string");
    if (c != '\\') {
      out += c;
      continue;
    }
    if (offset_ >= text_.size()) return end_inside("a string");
    char escape = text_[offset_++];
    switch (escape) {
      case '"': out += '"'; break;
      case '\\': out += '\\'; break;
      case '/': out += '/'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'u': {
        auto read_unit = [this]() -> int {
          if (offset_ + 4 > text_.size()) return -1;
          int unit = 0;
          for (int i = 0; i < 4; ++i) {
            int digit = hex_value(text_[offset_ + i]);
            if (digit < 0) return -1;
            unit = unit * 16 + digit;
          }
          offset_ += 4;
          return unit;
        };
        int unit = read_unit();
        if (unit < 0) return fail("invalid escape");
        char32_t code_point = static_cast<char32_t>(unit);
        if (unit >= 0xD800 && unit < 0xDC00) {
          if (offset_ + 2 > text_.size() || text_[offset_] != '\\' || text_[offset_ + 1] != 'u') {
            return fail("unexpected end of hex escape");
          }
          offset_ += 2;
          int low = read_unit();
          // The lower bound also catches the -1 of a failed read_unit.
          if (low < 0xDC00 || low >= 0xE000) return fail("lone leading surrogate in hex escape");
          code_point = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (static_cast<char32_t>(low) - 0xDC00);
        } else if (unit >= 0xDC00 && unit < 0xE000) {
          return fail("lone leading surrogate in hex escape");
        }
        append_utf8(out, code_point);
        break;
      }
      default: return fail("invalid escape");
    }
  }
  // Raw bytes were copied unchecked, and the escapes cannot produce a surrogate, so one check of
  // the finished text is enough.
  if (!is_valid_utf8(out)) return fail("invalid unicode code point");
  return out;
}

// The offset must already stand on the number. The grammar is walked first and only an accepted
// token is converted, so `-.5`, `1.` and `01` fail, while `0` and `0.5` pass.
Result<Json> JsonCursor::read_number() {
  const std::size_t start = offset_;
  bool integral = true;
  if (offset_ < text_.size() && text_[offset_] == '-') ++offset_;
  auto digits = [this] {
    std::size_t from = offset_;
    while (offset_ < text_.size() && text_[offset_] >= '0' && text_[offset_] <= '9') ++offset_;
    return offset_ - from;
  };
  const std::size_t int_start = offset_;
  if (digits() == 0) return fail("invalid number");
  if (offset_ - int_start > 1 && text_[int_start] == '0') return fail("invalid number");
  if (offset_ < text_.size() && text_[offset_] == '.') {
    integral = false;
    ++offset_;
    if (digits() == 0) return fail("invalid number");
  }
  if (offset_ < text_.size() && (text_[offset_] == 'e' || text_[offset_] == 'E')) {
    integral = false;
    ++offset_;
    if (offset_ < text_.size() && (text_[offset_] == '+' || text_[offset_] == '-')) ++offset_;
    if (digits() == 0) return fail("invalid number");
  }
  std::string_view token = text_.substr(start, offset_ - start);
  // Whole numbers stay exact as 64-bit integers, unsigned without a minus and signed with one. One
  // that does not fit, such as 18446744073709551616, falls through to a double.
  if (integral) {
    if (token.front() != '-') {
      std::uint64_t value = 0;
      auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
      if (ec == std::errc() && end == token.data() + token.size()) return Json(value);
    } else {
      std::int64_t value = 0;
      auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
      if (ec == std::errc() && end == token.data() + token.size()) return Json(value);
    }
  }
  // strtod needs a terminated string, which a view into the text is not, hence the copy.
  return Json(std::strtod(std::string(token).c_str(), nullptr));
}

Result<Json> JsonCursor::read_literal(std::string_view word, Json value) {
  if (text_.substr(offset_, word.size()) != word) {
    ++offset_;
    return fail("expected value");
  }
  offset_ += word.size();
  return value;
}

Result<Json> JsonCursor::read_value() { return read_value_at(0); }

// Only lists and objects count towards the limit. The outermost is at depth 0, so kMaxJsonDepth of
// them may be nested; the check bounds the recursion and with it the stack.
Result<Json> JsonCursor::read_value_at(std::size_t depth) {
  if (at_end()) return end_inside("a value");
  char c = text_[offset_];
  if (c == '"') {
    auto text = read_string();
    if (!text) return Error{text.error()};
    return Json(std::move(*text));
  }
  if (c == 't') return read_literal("true", Json(true));
  if (c == 'f') return read_literal("false", Json(false));
  if (c == 'n') return read_literal("null", Json(nullptr));
  if (c == '-' || (c >= '0' && c <= '9')) return read_number();
  if (c != '{' && c != '[') {
    ++offset_;
    return fail("expected value");
  }
  if (depth >= kMaxJsonDepth) return fail("recursion limit exceeded");
  ++offset_;
  if (c == '[') {
    Json list = Json::array();
    // The empty list is settled before the loop, so inside it a value must follow each comma:
    // `[1,]` fails with "expected value".
    if (take(']')) return list;
    while (true) {
      auto element = read_value_at(depth + 1);
      if (!element) return element;
      list.push_back(std::move(*element));
      // Asked before expect, whose own message for a text that ends here would speak of "a value"
      // and not of the open list.
      if (at_end()) return end_inside("a list");
      if (take(']')) return list;
      if (auto comma = expect(','); !comma) return Error{comma.error()};
    }
  }
  Json object = Json::object();
  if (take('}')) return object;
  while (true) {
    auto key = read_string();
    if (!key) return Error{key.error()};
    if (auto colon = expect(':'); !colon) return Error{colon.error()};
    auto member = read_value_at(depth + 1);
    if (!member) return member;
    // A repeated key replaces the earlier value: {"a":1,"a":2} gives 2.
    object[*key] = std::move(*member);
    if (at_end()) return end_inside("an object");
    if (take('}')) return object;
    if (auto comma = expect(','); !comma) return Error{comma.error()};
  }
}

// Stepping over one byte makes the column count it; at the end of the text there is none to step
// over.
Error JsonCursor::fail_at_next(std::string_view message) {
  if (!at_end()) ++offset_;
  return fail(message);
}

Status JsonCursor::finish() {
  if (at_end()) return ok_status();
  return fail_at_next("trailing characters");
}

}  // namespace qv::update
