/*
 * Sorts text into an internal page, an address or a search, then decides what a tab shows for it.
 * The classifying tests run in a fixed order and the first match wins: internal prefix, http or
 * https, a space, another scheme, a dot, and a search for what is left. The parsed result carries
 * along whether https was guessed, which is what later permits an http fallback. A reverse step
 * turns a target back into address text.
 */
#include "browser/address.h"

#include "browser/schemes.h"
#include "util/white_space.h"

namespace qv::browser {
namespace {

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Folds only A-Z; other bytes must match exactly. Comparing the sizes first keeps b[i] in range.
bool equals_ascii_case_insensitive(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

// The route ends at the first "#", "/" or "?", so "Settings?x#y" is looked up as "settings".
// Without such a character find_first_of gives npos and the whole rest is taken. An unknown word
// is kept, in lower case, for the not-found page.
ParsedAddress internal_address(std::string_view rest) {
  std::string route(rest.substr(0, rest.find_first_of("#/?")));
  for (char& c : route) c = ascii_lower(c);
  if (auto known = route_from_word(route)) return InternalTarget{*known};
  return NotFoundTarget{std::move(route)};
}

bool is_unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// Works byte by byte, so a UTF-8 character becomes several escapes: "é" is the bytes C3 A9 and
// gives "%C3%A9". The reserve covers the worst case, three characters for each byte.
std::string percent_encode_query(std::string_view query) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(query.size() * 3);
  for (char c : query) {
    // A plain char may be signed; without the cast a byte from 0x80 up could shift to a negative
    // index into kHex.
    auto byte = static_cast<unsigned char>(c);
    if (is_unreserved(byte)) {
      encoded.push_back(c);
    } else {
      encoded.push_back('%');
      encoded.push_back(kHex[byte >> 4]);
      encoded.push_back(kHex[byte & 0x0F]);
    }
  }
  return encoded;
}

std::string search_base(store::SearchEngine engine, const SearchHosts& hosts) {
  switch (engine) {
    case store::SearchEngine::Google: return "https://" + hosts.google + "/search?q=";
    case store::SearchEngine::DuckDuckGo: return "https://" + hosts.duckduckgo + "/?q=";
    case store::SearchEngine::Bing: return "https://" + hosts.bing + "/search?q=";
    case store::SearchEngine::Brave: return "https://" + hosts.brave + "/search?q=";
  }
  // Reached only by a value outside the four cases. The switch has no default, so a compiler can
  // warn when a new engine lacks its case.
  return "https://" + hosts.google + "/search?q=";
}

bool is_ascii_alpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A text that already names a scheme other than http and https ("file:///usr/x.html",
// "ftp://host/f.txt", "mailto:a@b.c") stays that address: putting "https://" in front would garble it
// into another site's address. The word before the colon counts as a scheme only when it is one the
// browser knows, or when "//" follows the colon: "site:example.com", "user:pass@example.com",
// "localhost:8080" and "define:word" are no addresses of a scheme "site", "user", ... and go on as any
// other text. "javascript:" is left out: the engine would run it in the current page.
std::optional<url::Url> absolute_other_scheme(std::string_view text) {
  std::size_t colon = text.find(':');
  // Cheap exits before the parse: a scheme needs a letter in front and at least one character
  // before the colon. A colon was found by then, so the text is not empty and text[0] exists.
  if (colon == std::string_view::npos || colon == 0 || !is_ascii_alpha(text[0])) return std::nullopt;
  auto parsed = url::parse(text);
  if (!parsed || parsed->scheme == "http" || parsed->scheme == "https" || parsed->scheme == "javascript") {
    return std::nullopt;
  }
  if (!is_known_scheme(parsed->scheme) && !text.substr(colon + 1).starts_with("//")) return std::nullopt;
  return parsed;
}

}  // namespace

// A text of exactly kMaxAddressBytes, 2097152 bytes, passes; one byte more is refused.
// parse_address does not look at the length itself.
std::optional<std::string> address_length_error(std::string_view text) {
  if (text.size() <= kMaxAddressBytes) return std::nullopt;
  return "address too long: " + std::to_string(text.size()) + " bytes (at most " + std::to_string(kMaxAddressBytes) +
         ")";
}

std::optional<std::string_view> strip_internal_scheme(std::string_view text) {
  constexpr std::size_t word = kInternalScheme.size();
  // Requires one character beyond the word, which makes reading text[word] below valid.
  if (text.size() < word + 1 || !equals_ascii_case_insensitive(text.substr(0, word), kInternalScheme)) {
    return std::nullopt;
  }
  if (text.size() >= word + 2 && text.substr(word, 2) == "//") return text.substr(word + 2);
  if (text[word] != ':') return std::nullopt;
  if (text.size() > word + 2 && text.substr(word + 1, 2) == "//") return text.substr(word + 3);
  return text.substr(word + 1);
}

ParsedAddress parse_address(std::string_view text) {
  std::string_view trimmed = trim_white_space(text);
  if (trimmed.empty()) return EmptyAddress{};
  // Tested before anything else, so an internal prefix wins even when the rest holds spaces or
  // dots.
  if (auto rest = strip_internal_scheme(trimmed)) return internal_address(*rest);
  // Comes before the space test, so an http or https text with a space in it is still offered to
  // the URL parser first.
  bool web_like = (trimmed.size() > 6 && trimmed.starts_with("http://")) ||
                  (trimmed.size() > 7 && trimmed.starts_with("https://"));
  if (web_like) {
    if (auto parsed = url::parse(trimmed)) return UrlAddress{std::move(*parsed)};
  }
  // Comes before the scheme and dot tests, so "what is example.com" is a search and not a host
  // name.
  if (trimmed.find(' ') != std::string_view::npos) return SearchAddress{std::string(trimmed)};
  if (auto other = absolute_other_scheme(trimmed)) return UrlAddress{std::move(*other)};
  if (trimmed.find('.') != std::string_view::npos) {
    if (auto parsed = url::parse("https://" + std::string(trimmed))) return UrlAddress{std::move(*parsed), true};
  }
  return SearchAddress{std::string(trimmed)};
}

std::optional<std::string> http_fallback_of(const ParsedAddress& parsed) {
  const auto* address = std::get_if<UrlAddress>(&parsed);
  if (address == nullptr || !address->scheme_guessed) return std::nullopt;
  // Parsed again, so a port that is http's default (80) is dropped as the URL rules drop it.
  auto plain = url::parse("http" + address->url.href().substr(std::string_view("https").size()));
  if (!plain) return std::nullopt;
  return plain->href();
}

// The query is encoded before it is joined, so "&" or "#" in it cannot end the parameter: "a&b" is
// sent as "a%26b".
std::optional<url::Url> search_url(std::string_view query, store::SearchEngine engine, const SearchHosts& hosts) {
  return url::parse(search_base(engine, hosts) + percent_encode_query(query));
}

// Picks out addresses for which resolve_address gives a refused page, because their scheme use is
// System and not Load.
std::optional<std::string> system_address_of(const ParsedAddress& parsed) {
  const auto* address = std::get_if<UrlAddress>(&parsed);
  if (address == nullptr || scheme_use(address->url.scheme) != SchemeUse::System) return std::nullopt;
  return address->url.href();
}

std::optional<TabTarget> resolve_address(const ParsedAddress& parsed, store::SearchEngine engine,
                                         const SearchHosts& hosts) {
  if (const auto* address = std::get_if<UrlAddress>(&parsed)) {
    // Nothing would load in the tab's web view: it shows the refused page at once instead of waiting
    // for a load that never starts.
    if (scheme_use(address->url.scheme) != SchemeUse::Load)
      return FailedTarget{address->url.href(), LoadFailure::Refused};
    return WebTarget{address->url.href()};
  }
  if (const auto* search = std::get_if<SearchAddress>(&parsed)) {
    auto address = search_url(search->text, engine, hosts);
    if (!address) return std::nullopt;
    return WebTarget{address->href()};
  }
  if (const auto* internal = std::get_if<InternalTarget>(&parsed)) return *internal;
  if (const auto* not_found = std::get_if<NotFoundTarget>(&parsed)) return *not_found;
  // Only EmptyAddress gets here; the other four kinds returned above.
  return std::nullopt;
}

std::string target_address(const TabTarget& target) {
  if (const auto* web = std::get_if<WebTarget>(&target)) return web->url;
  if (const auto* internal = std::get_if<InternalTarget>(&target)) {
    return std::string(kInternalScheme) + "//" + std::string(route_word(internal->route));
  }
  if (const auto* not_found = std::get_if<NotFoundTarget>(&target)) {
    // The stored route has no prefix, so it is put back: "foo" gives "quorvane//foo", which
    // parse_address reads as the same route again.
    return std::string(kInternalScheme) + "//" + not_found->route;
  }
  // std::get throws when the target holds another kind, so a kind added to TabTarget needs its own
  // branch above.
  return std::get<FailedTarget>(target).url;
}

std::optional<std::string> default_tab_title(const TabTarget& target) {
  if (const auto* internal = std::get_if<InternalTarget>(&target)) return std::string(route_title(internal->route));
  if (std::holds_alternative<NotFoundTarget>(target)) return "Page not found";
  if (std::holds_alternative<FailedTarget>(target)) return "Could not load";
  return std::nullopt;
}

}  // namespace qv::browser
