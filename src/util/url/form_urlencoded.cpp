/*
 * Turns form text into pairs and back. Parsing splits at the raw & and = before it decodes, so
 * encoded ones stay inside their name or value.
 */
#include "util/url/form_urlencoded.h"

#include "util/url/code_points.h"

namespace qv::url {
namespace {

std::string decode_form_component(std::string_view bytes) {
  std::string with_spaces(bytes);
  // Must come before percent-decoding: a+b%2Bc gives a b+c, while the other order would turn the
  // encoded plus into a space too.
  for (char& c : with_spaces) {
    if (c == '+') c = ' ';
  }
  return encode_utf8(decode_utf8(percent_decode_bytes(with_spaces)));
}

void append_form_component(std::string& out, std::string_view text) {
  for (char32_t c : decode_utf8(text)) {
    if (c == ' ') out.push_back('+');
    else append_percent_encoded(out, c, EncodeSet::form_urlencoded);
  }
}

}  // namespace

FormPairs parse_form_urlencoded(std::string_view input) {
  FormPairs pairs;
  std::size_t start = 0;
  while (start <= input.size()) {
    std::size_t end = input.find('&', start);
    if (end == std::string_view::npos) end = input.size();
    std::string_view piece = input.substr(start, end - start);
    if (!piece.empty()) {
      std::size_t equals = piece.find('=');
      // Without an equals sign this is npos, and the whole piece becomes the name.
      std::string_view name = piece.substr(0, equals);
      std::string_view value = equals == std::string_view::npos ? std::string_view() : piece.substr(equals + 1);
      pairs.emplace_back(decode_form_component(name), decode_form_component(value));
    }
    start = end + 1;
  }
  return pairs;
}

std::string serialize_form_urlencoded(const FormPairs& pairs) {
  std::string out;
  for (const auto& [name, value] : pairs) {
    // Even a pair of empty texts writes an equals sign, so out is empty only before the first
    // pair.
    if (!out.empty()) out.push_back('&');
    append_form_component(out, name);
    out.push_back('=');
    append_form_component(out, value);
  }
  return out;
}

std::string percent_decode(std::string_view input) { return percent_decode_bytes(input); }

}  // namespace qv::url
