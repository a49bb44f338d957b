/*
 * Appends a string as quoted JSON in one pass, copying stretches that need no escape in bulk.
 */
#include "store/json_text.h"

#include "util/json.h"
#include "util/text.h"

namespace qv::store {

void append_json_string(std::string& out, std::string_view text) {
  // Checked before anything is appended, since the library's text brings its own quotes.
  if (!is_valid_utf8(text)) {
    out += to_compact_text(Json(std::string(text)));
    return;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  std::size_t run = 0;  // start of the characters not yet appended, which need no escape
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Unsigned, so bytes of multi-byte characters compare as 0x80 and above, not as negative
    // control characters.
    auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text, run, i - run);
    run = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    }
  }
  out.append(text, run, text.size() - run);
  out += '"';
}

}  // namespace qv::store
