/*
 * Keeps the list of closed tabs, newest last, and reopens from its end. A change is made to the
 * list under its lock and saved from a copy afterwards. Reopening takes the entry out first, opens
 * a tab for its address with no lock of this list held, then either puts the entry back on failure
 * or gives the new tab its old place, icon and pin.
 */
#include "browser/closed_tabs.h"

#include <algorithm>

#include "browser/presentation.h"
#include "browser/session.h"
#include "browser/tab_view.h"
#include "browser/tabs.h"
#include "mirravel_id/pkce.h"
#include "store/profile_writers.h"
#include "util/time.h"

namespace qv::browser {
namespace {

// Copies the list and takes the file's write ticket under the section's lock, then writes after it.
template <class Change>
void change_closed_tabs(store::Store& store, Change&& change) {
  WriteGeneration generation = 0;
  auto items = store.closed_tabs.with([&](store::ClosedTabsFile& file) {
    change(file.items);
    // The ticket is taken in the same locked step as the change and the copy, so tickets follow
    // the order of the changes. Taken later, an older copy could get the newer ticket.
    generation = store.next_generation(store::ProfileFile::ClosedTabs);
    return file.items;
  });
  store::save_closed_tabs(store, std::move(items), generation);
}

void drop_oldest_beyond_cap(std::vector<store::ClosedTab>& items) {
  // The oldest entries are at the front. With one entry over the cap, exactly the first is erased;
  // the size test keeps end() minus the cap inside the list.
  if (items.size() > kClosedTabsKept) items.erase(items.begin(), items.end() - kClosedTabsKept);
}

}  // namespace

void record_closed_tab(const BrowserParts& parts, std::string_view window_label, const BrowserTab& tab,
                       std::uint64_t index) {
  // Checked before the entry is built, so a tab from a window that keeps no records does not reach
  // the list or its file.
  if (!tab_keeps_records(parts.state, window_label)) return;
  if (mirravel_id::is_sign_in_page(tab.url)) return;  // its address carries a sign-in's state
  store::ClosedTab entry{tab.url, tab.title, index, now_ms(), tab.favicon, tab.pinned};
  change_closed_tabs(parts.store, [&](std::vector<store::ClosedTab>& items) {
    items.push_back(std::move(entry));
    drop_oldest_beyond_cap(items);
  });
}

Json get_closed_tabs(store::Store& store) {
  // Copies the items so the JSON is built after the lock is released; the order stays oldest
  // first.
  auto items = store.closed_tabs.with([](const store::ClosedTabsFile& file) { return file.items; });
  Json list = Json::array();
  for (const auto& item : items) list.push_back(store::closed_tab_json(item));
  return list;
}

Result<std::optional<BrowserTab>> reopen_tab(const BrowserParts& parts, std::string_view window_label) {
  platform::Shell& shell = parts.shell;
  auto& store = parts.store;
  std::optional<store::ClosedTab> entry;
  std::size_t taken_from = 0;
  // Taking the entry out before opening keeps two calls at once from reopening the same one.
  change_closed_tabs(store, [&](std::vector<store::ClosedTab>& items) {
    if (items.empty()) return;
    entry = std::move(items.back());
    items.pop_back();
    // After the pop the size equals the old position: the last of 5 entries was at 4.
    taken_from = items.size();
  });
  if (!entry) return std::optional<BrowserTab>();

  auto opened = open_tab(parts, window_label, entry->url);
  if (!opened) {
    // Nothing was reopened, so nothing is forgotten: the entry returns to its place in the list.
    change_closed_tabs(store, [&](std::vector<store::ClosedTab>& items) {
      // Tabs closed meanwhile stay behind it: if two were added to the 4 left, it goes in at 4,
      // before both. If the list shrank to 3, it goes to the end.
      items.insert(items.begin() + static_cast<std::ptrdiff_t>(std::min(taken_from, items.size())), *entry);
      drop_oldest_beyond_cap(items);
    });
    return error(opened.error());
  }

  auto& state = parts.state;
  state.windows.with([&](std::vector<BrowserWindow>& windows) {
    auto& tabs = window_record(windows, window_label).tabs;
    auto found = std::find_if(tabs.begin(), tabs.end(), [&](const BrowserTab& tab) { return tab.id == opened->id; });
    // The lock was free since open_tab, so the tab may be gone already; the strip is then left as
    // it is.
    if (found == tabs.end()) return;
    BrowserTab tab = std::move(*found);
    tabs.erase(found);
    tab.favicon = entry->favicon;
    tab.pinned = entry->pinned;
    // Counted after the tab was taken out: with 5 others, a saved index of 2 is kept and 9 becomes
    // 5, the end.
    std::size_t place = std::min<std::uint64_t>(entry->index, tabs.size());
    tabs.insert(tabs.begin() + static_cast<std::ptrdiff_t>(place), std::move(tab));
  });
  // Runs after the insert, as the old index may put a pinned tab behind unpinned ones. The event
  // and the save follow, so both come after the final order.
  sort_tabs_pinned_first(state, window_label);
  emit_tabs_changed(shell, state, window_label);
  save_session(state);

  BrowserTab answer = std::move(*opened);
  answer.favicon = entry->favicon;
  answer.pinned = entry->pinned;
  return std::optional<BrowserTab>(std::move(answer));
}

}  // namespace qv::browser
