// The recently closed tabs as the profile stores them in "closed.json". The recording rule and the
// reopen command belong to the tab layer; the store keeps the list and reads the file at start.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "util/json.h"
#include "util/result.h"

namespace qv::store {

struct ClosedTab {
  std::string url;
  std::string title;
  std::uint64_t index = 0;      // its 0-based place in the strip just before it was removed
  std::uint64_t closed_at = 0;  // ms since the epoch
  std::optional<std::string> favicon;
  bool pinned = false;

  bool operator==(const ClosedTab&) const = default;
};

// Oldest first, newest last.
struct ClosedTabsFile {
  std::vector<ClosedTab> items;
};

// Reads a parsed "closed.json": "items" required; in each record "url", "title", "index", "closed_at"
// required, "favicon" missing or null is none, "pinned" missing is false.
Result<ClosedTabsFile> read_closed_tabs_file(const Json& value);

Json closed_tab_json(const ClosedTab& tab);
// The compact file text: {"items":[...]}.
std::string closed_tabs_file_text(const std::vector<ClosedTab>& items);

}  // namespace qv::store
