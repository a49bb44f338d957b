// Visit history: the recording rule, the title update, and the five history commands. The history lock
// is held for one step at a time; "history.json" is written after it is released, from a copy taken
// under it (with a write ticket, so a slower older save never replaces a newer one).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "store/store.h"
#include "util/json.h"
#include "util/result.h"

namespace qv::store {

inline constexpr std::size_t kHistoryCap = 5000;
inline constexpr std::uint64_t kRecentPagesMax = 24;

// Saves "history.json" compactly from `entries` through the store's save scheduler; pass the ticket
// taken under the history lock with the copy.
void save_history(Store& store, std::vector<HistoryEntry> entries,
                  std::optional<WriteGeneration> generation = std::nullopt);

// The recording rule on the entry list alone (the caller holds the history lock). First every entry
// without an identifier (0) gets max + 1, oldest first, as visit and journey. Then: when the newest entry
// has exactly this url and tab, only its time moves to `now`; otherwise a visit is appended with the next
// identifier, the opener visit (else the tab's newest visit) as predecessor, the predecessor's journey
// when its entry exists with a journey, else a journey of its own; the list is then cut to the newest
// 5,000. Identifiers saturate at 2^64 - 1.
void record_visit_in(std::vector<HistoryEntry>& entries, std::string_view window_label, std::string_view tab_label,
                     std::string_view url, std::optional<std::uint64_t> opener_visit, std::uint64_t now);

// Records a finished load of `url` in the tab `tab_label` of the window `window_label` and saves. The
// page hook reads the tab's opener visit from the tab record first and passes it here, and calls this
// only for windows that keep records. A blank url records and writes nothing.
void record_visit(Store& store, std::string_view window_label, std::string_view tab_label, std::string_view url,
                  std::optional<std::uint64_t> opener_visit);

// The visit identifier of the newest entry recorded in the tab `tab_label` that has one; none without
// such an entry. Takes the history lock for the read.
std::optional<std::uint64_t> latest_visit_of_tab(Store& store, std::string_view tab_label);

// Gives the newest entry with exactly this url the title, and saves when it changed. No entry: nothing.
void update_visit_title(Store& store, std::string_view url, std::string_view title);

// "get_history": every entry, oldest first.
Result<Json> get_history(Store& store);
// "recent_pages": the newest min(limit, 24) entries, newest first, not de-duplicated.
Result<Json> recent_pages(Store& store, std::uint64_t limit);
// "remove_visit": removes every entry with exactly this url and time; true when any was removed (and saved).
Result<Json> remove_visit(Store& store, std::string_view url, std::uint64_t visited_at);
// "clear_history_since": removes every entry visited at or after `since`; answers how many (saved when any).
Result<Json> clear_history_since(Store& store, std::uint64_t since);
// "clear_history": empties the history and writes the file, even when it was empty; answers null.
Result<Json> clear_history(Store& store);

}  // namespace qv::store
