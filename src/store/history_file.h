// The visit history: its records and the file "history.json".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "util/json.h"
#include "util/result.h"

namespace qv::store {

// One visit; members in the order of the file.
struct HistoryEntry {
  std::string url;    // the tab's address when the load finished, as received
  std::string title;  // empty until the title hook fills it
  std::uint64_t visited_at = 0;
  std::uint64_t visit_id = 0;    // unique within the history; 0 only in entries stored without one
  std::uint64_t journey_id = 0;  // the visit_id of the visit that started the chain
  std::optional<std::uint64_t> predecessor_id;
  std::string window_id;  // "main" or "window-{}"
  std::string tab_id;     // "tab-{}"

  bool operator==(const HistoryEntry&) const = default;
};

// The section: the entries in recording order, oldest first.
struct HistoryFile {
  std::vector<HistoryEntry> entries;
};

// Reads a parsed "history.json": "entries" required; in each entry "url", "title", "visited_at" required,
// "visit_id" and "journey_id" default to 0, "predecessor_id" missing or null is none, "window_id" and
// "tab_id" default to "". One bad entry fails the whole file.
Result<HistoryFile> read_history_file(const Json& value);

// One entry as the file and the commands hold it: all eight members, predecessor none as null.
Json history_entry_json(const HistoryEntry& entry);
// An array of entries, in the given order.
Json history_entries_json(const std::vector<HistoryEntry>& entries);
// The compact file text: {"entries":[...]}.
std::string history_file_text(const std::vector<HistoryEntry>& entries);

}  // namespace qv::store
