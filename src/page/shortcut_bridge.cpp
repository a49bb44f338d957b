/*
 * Treats certain navigations as messages from a page and passes the accepted ones on.
 * handle_shortcut_navigation reads the host as the token and the path as the action, and checks
 * both before anything is started. The context action goes to the page menu with what its query
 * carries, the others to the chrome through emit_shortcut. Both routes end in a worker task, so
 * the main thread does little more than the checks.
 */
#include "page/shortcut_bridge.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "page/page_context_menu.h"
#include "util/crypto/random.h"
#include "util/log.h"
#include "util/text.h"
#include "util/white_space.h"

namespace qv::page {
namespace {

constexpr std::size_t kLongestLink = 2048;
constexpr std::size_t kLongestSelection = 240;
// The actions after which the chrome takes typed keys: an address, a find query, a tab search.
constexpr std::array<std::string_view, 4> kActionsTakingKeys = {"new-tab", "focus-address", "find", "tab-search"};

std::string hex16(std::uint64_t value) {
  char digits[17];
  // Leading zeros are kept, so 0x1f gives fourteen zeros and "1f", and two halves always make 32
  // digits. The 17th char holds the terminator.
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(value));
  return digits;
}

std::uint64_t from_little_endian(const std::uint8_t* bytes) {
  std::uint64_t value = 0;
  // The first byte is the lowest, whatever the machine's own byte order: 01 followed by seven 00
  // gives 1.
  for (int i = 0; i < 8; ++i) value |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
  return value;
}

std::string make_bridge_token() {
  std::array<std::uint8_t, 16> bytes{};
  // A failed draw must not go on to a key, as the token is only as hard to guess as these 16
  // bytes.
  if (!crypto::fill_random(bytes)) fatal("the system's random source failed");
  return bridge_token_from_key(crypto::SipKey{from_little_endian(bytes.data()), from_little_endian(bytes.data() + 8)});
}

// Same length and same bytes, looked at in full whatever the first difference.
bool same_token(std::string_view given, std::string_view token) {
  if (given.size() != token.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < token.size(); ++i) {
    // Differences are collected instead of returned at the first one, so the time taken does not
    // tell how many leading bytes were right.
    difference |= static_cast<unsigned char>(given[i] ^ token[i]);
  }
  return difference == 0;
}

}  // namespace

std::optional<std::string_view> shortcut_action(std::string_view name) {
  auto found = std::find(kShortcutActions.begin(), kShortcutActions.end(), name);
  if (found == kShortcutActions.end()) return std::nullopt;
  // A view into the constant table, not into `name`, so it stays valid after the caller's text is
  // gone.
  return *found;
}

std::string bridge_token_from_key(crypto::SipKey key) {
  std::string token = hex16(crypto::siphash13_u64(key, 0));
  key.k0 += 1;  // wraps
  token += hex16(crypto::siphash13_u64(key, 1));
  return token;
}

const std::string& bridge_token() {
  static const std::string token = make_bridge_token();
  return token;
}

browser::PageContextRequest parse_context_query(const std::string& window_label, const std::string& tab_label,
                                                const url::Url& url) {
  browser::PageContextRequest request{window_label, tab_label, std::nullopt, std::nullopt};
  if (!url.query) return request;
  for (auto& [name, value] : url::parse_form_urlencoded(*url.query)) {
    if (name == "link") {
      // A link that is too long is dropped whole, since a shortened address would lead elsewhere;
      // an earlier accepted link stays. A selection can be cut without that harm.
      if (value.size() <= kLongestLink) request.link = std::move(value);
    } else if (name == "text") {
      if (!is_blank(value)) request.text = take_chars(value, kLongestSelection);
    }
  }
  return request;
}

bool takes_typed_keys(std::string_view action) {
  return std::find(kActionsTakingKeys.begin(), kActionsTakingKeys.end(), action) != kActionsTakingKeys.end();
}

void emit_shortcut(platform::Shell& shell, std::string window_label, std::string action) {
  shell.workers().post([&shell, window_label = std::move(window_label), action = std::move(action)] {
    if (takes_typed_keys(action)) {
      // The keyboard belongs to the page that sent the intent; the chrome's own focus does not take it
      // from there. Queued before the event, so the chrome has the keys when it acts.
      shell.run_on_main([&shell, window_label] {
        if (platform::Window* window = shell.window(window_label)) window->focus_chrome();
      });
    }
    shell.emit_to(window_label, "shortcut", Json(action));
  });
}

void handle_shortcut_navigation(const TabHookContext& context, const url::Url& url) {
  if (!url.host) return;
  std::string path = url.pathname();
  std::string_view rest = path;
  // Both "/find" and "//find" give "find". A path of slashes alone finds nothing, and the minimum
  // turns that npos into the full length, because remove_prefix must not go past the end.
  rest.remove_prefix(std::min(rest.find_first_not_of('/'), rest.size()));
  if (rest.empty()) return;
  if (url.host->empty() || !same_token(*url.host, bridge_token())) return;
  auto action = shortcut_action(rest);
  if (!action) return;
  platform::Shell& shell = *context.shell;
  if (*action == "context") {
    auto request = parse_context_query(context.window_label, context.tab_label, url);
    shell.workers().post([&shell, &state = *context.browser, request = std::move(request)]() mutable {
      show_page_context_menu(shell, state, std::move(request));
    });
    return;
  }
  emit_shortcut(shell, context.window_label, std::string(*action));
}

}  // namespace qv::page
