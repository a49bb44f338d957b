/*
 * Builds the per-process token and the script text that carries it, each once, in a function-local
 * static that later calls return by reference. The script receives the token as a JSON string
 * literal, so its quotation marks come with it.
 */
#include "page/find_script.h"

#include <array>
#include <cstdint>
#include <cstdio>

#include "page/page_script_texts.h"
#include "util/crypto/random.h"
#include "util/json.h"
#include "util/log.h"

namespace qv::page {
namespace {

std::string make_find_token() {
  std::array<std::uint8_t, 16> bytes{};
  if (!crypto::fill_random(bytes)) fatal("the system's random source failed");
  std::string token = "__quorvane_find_";
  char digits[3];
  for (std::uint8_t byte : bytes) {
    std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned>(byte));
    token += digits;
  }
  return token;
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  // The search resumes behind the inserted text, so a replacement that contains `from` is not
  // expanded again. `from` must not be empty.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

const std::string& find_token() {
  static const std::string token = make_find_token();
  return token;
}

std::string json_quote(std::string_view text) {
  try {
    return Json(std::string(text)).dump();
  } catch (const Json::exception&) {
    return "\"\"";
  }
}

const std::string& find_script_text() {
  static const std::string script = [] {
    std::string text(kFindScript);
    // The view goes in first, so that a token placeholder inside it is filled by the next line
    // too.
    replace_all(text, "/* __FIND_VIEW__ */", kFindView);
    replace_all(text, "__TOKEN__", json_quote(find_token()));
    return text;
  }();
  return script;
}

}  // namespace qv::page
