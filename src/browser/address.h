// Addresses as tabs receive them: typed text, restored addresses and command arguments all go
// through parse_address, then resolve_address turns the result into what the tab shows. Internal
// pages are "quorvane//<route>"; searches become the chosen engine's query address. Pure functions:
// no lock, no state.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "browser/records.h"
#include "store/settings_file.h"
#include "util/url/url.h"

namespace qv::browser {

inline constexpr std::string_view kInternalScheme = "quorvane";

// What a text is, before the search engine is consulted.
struct UrlAddress {
  url::Url url;
  // The text named no scheme and "https://" was put in front: a load that fails before any response
  // may try the same address once over http.
  bool scheme_guessed = false;
};
struct SearchAddress {
  std::string text;  // trimmed
  bool operator==(const SearchAddress&) const = default;
};
struct EmptyAddress {
  bool operator==(const EmptyAddress&) const = default;
};
using ParsedAddress = std::variant<UrlAddress, SearchAddress, InternalTarget, NotFoundTarget, EmptyAddress>;

// The host of each search engine. Every engine is reached over https with the query under "q".
struct SearchHosts {
  std::string google = "www.google.com";
  std::string duckduckgo = "duckduckgo.com";
  std::string bing = "www.bing.com";
  std::string brave = "search.brave.com";
};

// The longest address a tab takes, in bytes (the common limit of browsers); a longer one is
// refused before any parsing.
inline constexpr std::size_t kMaxAddressBytes = 2 * 1024 * 1024;

// None when `text` is within kMaxAddressBytes, else the error that refuses it.
std::optional<std::string> address_length_error(std::string_view text);

// The text after an internal-scheme prefix: the scheme word in any case, then "//", ":" or "://".
// None when the text has no such prefix (the word alone is not one).
std::optional<std::string_view> strip_internal_scheme(std::string_view text);

// Classifies typed text (trimmed of Unicode white space): an internal address (known route or not),
// an http(s) address, an absolute address of another scheme (a scheme the browser knows, or any with
// "//" after its colon; kept as it is), a dotted word without spaces (as "https://{}"), a search, or
// nothing.
ParsedAddress parse_address(std::string_view text);

// The plain-http form of an address that parse_address guessed as https; none for any other.
std::optional<std::string> http_fallback_of(const ParsedAddress& parsed);

// The engine's query address for `query`: every byte outside A-Z a-z 0-9 - . _ ~ percent-encoded
// (a space is %20). None when the built address does not parse.
std::optional<url::Url> search_url(std::string_view query, store::SearchEngine engine,
                                   const SearchHosts& hosts = SearchHosts{});

// The address of another program's scheme (mail, telephone, ...) that `parsed` is, or none. Only the
// person's own act (an address typed or chosen in the browser) hands one to the system.
std::optional<std::string> system_address_of(const ParsedAddress& parsed);

// What a tab shows for a parsed address; none for an empty one (and for a search whose address
// does not parse). An address that no tab loads (another program's, or a refused scheme) shows the
// refused page.
std::optional<TabTarget> resolve_address(const ParsedAddress& parsed, store::SearchEngine engine,
                                         const SearchHosts& hosts = SearchHosts{});

// The address the address bar shows for a target ("quorvane//<route>" for internal pages).
std::string target_address(const TabTarget& target);
// The first title of a tab: the page's title for internal pages, "Page not found", "Could not load";
// none for a web page (the caller shows the address).
std::optional<std::string> default_tab_title(const TabTarget& target);

}  // namespace qv::browser
