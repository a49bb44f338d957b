#include "browser/schemes.h"

#include <algorithm>
#include <array>

#include "util/log.h"
#include "util/text.h"

namespace qv::browser {
namespace {

constexpr std::array<std::string_view, 3> kLoadedSchemes = {"http", "https", "about"};
constexpr std::array<std::string_view, 6> kSystemSchemes = {"mailto", "tel", "sms", "callto", "webcal", "magnet"};
// Refused, but named often enough that a typed "data:text/html,..." or "view-source:https://..." means
// that address. "javascript" is left out on purpose: such text is never taken as an address.
constexpr std::array<std::string_view, 8> kRefusedSchemes = {"file", "ftp", "data",        "blob",
                                                             "ws",   "wss", "view-source", "filesystem"};

template <std::size_t N>
bool one_of(const std::array<std::string_view, N>& words, std::string_view word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

}  // namespace

SchemeUse scheme_use(std::string_view scheme) {
  if (one_of(kLoadedSchemes, scheme)) return SchemeUse::Load;
  if (one_of(kSystemSchemes, scheme)) return SchemeUse::System;
  return SchemeUse::Refuse;
}

bool is_known_scheme(std::string_view scheme) {
  return one_of(kLoadedSchemes, scheme) || one_of(kSystemSchemes, scheme) || one_of(kRefusedSchemes, scheme);
}

void open_with_system(platform::Shell& shell, std::string address) {
  shell.blocking_jobs().post([&shell, address = std::move(address)] {
    if (auto opened = shell.open_uri_with_system(address); !opened) {
      log_line("quorvane: could not open `" + cut_for_quote(address) + "`: " + opened.error());
    }
  });
}

}  // namespace qv::browser
