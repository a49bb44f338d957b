/*
 * Records page visits as a linked trail and saves the list from copies. Each visit names a
 * predecessor and belongs to a journey, and record_visit_in works out both from the entries
 * already there. Entries are kept oldest first, so searches for the latest visit walk from the
 * back. Each change that has to reach the disk takes its write ticket under the history lock and
 * passes it to save_history after the lock is released.
 */
#include "store/history.h"

#include <algorithm>
#include <limits>

#include "util/time.h"
#include "util/white_space.h"

namespace qv::store {
namespace {

constexpr std::uint64_t kMaxId = std::numeric_limits<std::uint64_t>::max();

// Stays at the top value instead of wrapping to 0, because 0 marks an entry without an identifier.
std::uint64_t next_after(std::uint64_t id) { return id == kMaxId ? kMaxId : id + 1; }

std::uint64_t highest_visit_id(const std::vector<HistoryEntry>& entries) {
  std::uint64_t max = 0;
  for (const auto& entry : entries) max = std::max(max, entry.visit_id);
  return max;
}

// Copies the list and takes a write ticket, both under the history lock.
std::pair<std::vector<HistoryEntry>, WriteGeneration> snapshot_for_save(Store& store) {
  // Both must come from the same hold of the lock. If another change slipped in between, an older
  // list could carry the newer ticket and replace the newer one.
  return store.history.with(
      [&](HistoryFile& history) { return std::pair(history.entries, store.next_generation(ProfileFile::History)); });
}

// Removes the entries matching `remove` under the lock, then saves a fresh copy when any went.
template <class Predicate>
std::size_t remove_entries(Store& store, Predicate remove) {
  // The lock is taken once to remove and again to copy. A visit recorded in between is in the copy
  // too, so the save doesn't lose it.
  std::size_t removed = store.history.with([&](HistoryFile& history) {
    auto before = history.entries.size();
    std::erase_if(history.entries, remove);
    return before - history.entries.size();
  });
  if (removed > 0) {
    auto [copy, generation] = snapshot_for_save(store);
    save_history(store, std::move(copy), generation);
  }
  return removed;
}

}  // namespace

void save_history(Store& store, std::vector<HistoryEntry> entries, std::optional<WriteGeneration> generation) {
  // The callback owns the list, so the entries stay valid whenever the store runs it.
  store.save_file(ProfileFile::History, generation,
                  [entries = std::move(entries)] { return history_file_text(entries); });
}

void record_visit_in(std::vector<HistoryEntry>& entries, std::string_view window_label, std::string_view tab_label,
                     std::string_view url, std::optional<std::uint64_t> opener_visit, std::uint64_t now) {
  std::uint64_t max = highest_visit_id(entries);
  for (auto& entry : entries) {
    // Entries with identifiers 0, 7, 0 start from a maximum of 7 and become 8, 7, 9. This runs
    // before the new visit is linked, so the predecessor search below finds identifiers on the
    // older entries too.
    if (entry.visit_id != 0) continue;
    max = next_after(max);
    entry.visit_id = max;
    entry.journey_id = max;
  }

  // Only the newest entry is compared: if another tab's visit came in between, the same url in the
  // same tab is appended as a new visit. A repeat keeps its identifier, title and window.
  if (!entries.empty() && entries.back().url == url && entries.back().tab_id == tab_label) {
    entries.back().visited_at = now;
    return;
  }

  HistoryEntry visit;
  visit.visit_id = entries.empty() ? 1 : next_after(max);
  visit.predecessor_id = opener_visit;
  // A given opener takes priority over the tab's own past. Without one, the walk stops at the
  // tab's newest visit, and a tab with no earlier visit gets no predecessor.
  if (!visit.predecessor_id) {
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
      if (it->tab_id == tab_label && it->visit_id != 0) {
        visit.predecessor_id = it->visit_id;
        break;
      }
    }
  }
  visit.journey_id = visit.visit_id;
  if (visit.predecessor_id) {
    auto predecessor = std::find_if(entries.begin(), entries.end(),
                                    [&](const HistoryEntry& entry) { return entry.visit_id == *visit.predecessor_id; });
    // With predecessor 4 in journey 2, the new visit joins journey 2. If entry 4 has already left
    // the list, predecessor_id still says 4 but the visit keeps its own identifier as its journey.
    if (predecessor != entries.end() && predecessor->journey_id != 0) visit.journey_id = predecessor->journey_id;
  }
  visit.url = std::string(url);
  visit.window_id = std::string(window_label);
  visit.tab_id = std::string(tab_label);
  visit.visited_at = now;
  entries.push_back(std::move(visit));

  // Cut last, so the new visit can still take its journey from an entry that is dropped here: of
  // 5,001 entries the oldest one goes.
  if (entries.size() > kHistoryCap)
    entries.erase(entries.begin(), entries.end() - static_cast<std::ptrdiff_t>(kHistoryCap));
}

void record_visit(Store& store, std::string_view window_label, std::string_view tab_label, std::string_view url,
                  std::optional<std::uint64_t> opener_visit) {
  if (is_blank(url)) return;
  // Change, copy and ticket share one hold of the lock, so tickets follow the order in which
  // visits were recorded.
  auto [copy, generation] = store.history.with([&](HistoryFile& history) {
    record_visit_in(history.entries, window_label, tab_label, url, opener_visit, now_ms());
    return std::pair(history.entries, store.next_generation(ProfileFile::History));
  });
  save_history(store, std::move(copy), generation);
}

std::optional<std::uint64_t> latest_visit_of_tab(Store& store, std::string_view tab_label) {
  return store.history.with([&](HistoryFile& history) -> std::optional<std::uint64_t> {
    for (auto entry = history.entries.rbegin(); entry != history.entries.rend(); ++entry) {
      // Entries still at 0 are passed over; they get their identifiers the next time a visit is
      // recorded.
      if (entry->tab_id == tab_label && entry->visit_id != 0) return entry->visit_id;
    }
    return std::nullopt;
  });
}

void update_visit_title(Store& store, std::string_view url, std::string_view title) {
  auto changed = store.history.with(
      [&](HistoryFile& history) -> std::optional<std::pair<std::vector<HistoryEntry>, WriteGeneration>> {
        auto newest = std::find_if(history.entries.rbegin(), history.entries.rend(),
                                   [&](const HistoryEntry& entry) { return entry.url == url; });
        // Older visits to the same url keep their titles. An equal title returns none, which skips
        // both the copy and the write.
        if (newest == history.entries.rend() || newest->title == title) return std::nullopt;
        newest->title = std::string(title);
        return std::pair(history.entries, store.next_generation(ProfileFile::History));
      });
  if (changed) save_history(store, std::move(changed->first), changed->second);
}

Result<Json> get_history(Store& store) {
  auto copy = store.history.with([](HistoryFile& history) { return history.entries; });
  return history_entries_json(copy);
}

Result<Json> recent_pages(Store& store, std::uint64_t limit) {
  // A limit of 100 takes 24 entries, and a limit of 0 gives an empty list.
  auto count = std::min(limit, kRecentPagesMax);
  auto newest_first = store.history.with([&](HistoryFile& history) {
    std::vector<HistoryEntry> taken;
    for (auto it = history.entries.rbegin(); it != history.entries.rend() && taken.size() < count; ++it) {
      taken.push_back(*it);
    }
    return taken;
  });
  return history_entries_json(newest_first);
}

Result<Json> remove_visit(Store& store, std::string_view url, std::uint64_t visited_at) {
  auto removed = remove_entries(store, [&](const HistoryEntry& entry) {
    // Several entries can match, such as two tabs that loaded the same url in the same
    // millisecond, and they all go.
    return entry.url == url && entry.visited_at == visited_at;
  });
  return Json(removed > 0);
}

Result<Json> clear_history_since(Store& store, std::uint64_t since) {
  // A `since` of 0 removes every entry. The entries that stay keep their identifiers and links,
  // even to a removed predecessor.
  auto removed = remove_entries(store, [&](const HistoryEntry& entry) { return entry.visited_at >= since; });
  return Json(static_cast<std::uint64_t>(removed));
}

Result<Json> clear_history(Store& store) {
  // remove_entries would skip the save for an empty history, so this clears the list directly. The
  // ticket taken with the clear keeps an older save that is still under way from bringing entries
  // back.
  auto generation = store.history.with([&](HistoryFile& history) {
    history.entries.clear();
    return store.next_generation(ProfileFile::History);
  });
  save_history(store, {}, generation);
  return Json(nullptr);
}

}  // namespace qv::store
