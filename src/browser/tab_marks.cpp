/*
 * Changes a tab's pin, mute, group and place in its strip, and lists the open tabs of all windows.
 * A change finds the tab's window, edits the record under the windows lock, then announces and
 * saves through emit_and_save once the lock is released. Pin, mute and group commands skip that
 * last step when the record already matches, so repeating one causes neither an event nor a write.
 * Pinning and moving also sort the strip before it is announced.
 */
#include "browser/tab_marks.h"

#include <algorithm>
#include <set>

#include "browser/presentation.h"
#include "browser/session.h"
#include "browser/tab_view.h"
#include "browser/tabs.h"
#include "util/text.h"

namespace qv::browser {
namespace {

// Runs `change` on the tab in the strip of `window_label` under the windows lock; answers what it
// answered, or `absent` when the strip no longer holds the tab.
template <class Answer, class Change>
Answer change_tab(BrowserState& state, std::string_view window_label, std::string_view tab_id, Answer absent,
                  Change&& change) {
  // `change` also gets the window's record, so it can alter other tabs of the strip. It must
  // answer exactly the type of `absent`, because the lambda deduces one return type from both
  // returns.
  return state.windows.with([&](std::vector<BrowserWindow>& windows) {
    auto& record = window_record(windows, window_label);
    for (auto& tab : record.tabs) {
      if (tab.id == tab_id) return change(tab, record);
    }
    return absent;
  });
}

// save_session takes the windows lock itself, so this is called after the edit has let go of it.
void emit_and_save(const BrowserParts& parts, std::string_view window_label) {
  emit_tabs_changed(parts.shell, parts.state, window_label);
  save_session(parts.state);
}

}  // namespace

Status apply_tab_pinned(const BrowserParts& parts, std::string_view tab_id, bool pinned) {
  auto& state = parts.state;
  auto window_label = window_of_tab(state, tab_id);
  if (!window_label) return error(window_label.error());
  // False means either that the flag was already right or that the tab left the strip after the
  // lookup; both end as success without an event.
  bool changed = change_tab(state, *window_label, tab_id, false, [&](BrowserTab& tab, BrowserWindow&) {
    if (tab.pinned == pinned) return false;
    tab.pinned = pinned;
    return true;
  });
  if (!changed) return ok_status();
  // Setting the flag does not move the tab, so the strip is sorted before anyone is told of it.
  sort_tabs_pinned_first(state, *window_label);
  emit_and_save(parts, *window_label);
  return ok_status();
}

Result<bool> apply_tab_muted(const BrowserParts& parts, std::string_view tab_id, bool muted) {
  platform::Shell& shell = parts.shell;
  auto& state = parts.state;
  auto window_label = window_of_tab(state, tab_id);
  if (!window_label) return error(window_label.error());
  // Only the label is read under the lock; the view itself is muted outside it.
  auto view_label = change_tab(state, *window_label, tab_id, std::optional<std::string>(),
                               [](BrowserTab& tab, BrowserWindow&) { return std::optional<std::string>(tab.label); });
  if (!view_label) return error("unknown tab id");
  // Done even when the record already has the wanted flag, which brings a view that differs back
  // in line. Only the event and the save depend on a change of the record.
  mute_content_view(shell, *view_label, muted);
  bool changed = change_tab(state, *window_label, tab_id, false, [&](BrowserTab& tab, BrowserWindow&) {
    if (tab.muted == muted) return false;
    tab.muted = muted;
    return true;
  });
  if (changed) emit_and_save(parts, *window_label);
  // Answers the requested state, also when the tab was closed after its view was muted.
  return muted;
}

Status apply_tab_group(const BrowserParts& parts, std::string_view tab_id, std::optional<std::string> group_id,
                       std::optional<std::string> group_name, std::optional<std::string> group_color, bool remove) {
  auto& state = parts.state;
  auto window_label = window_of_tab(state, tab_id);
  if (!window_label) return error(window_label.error());
  // The wanted group is built in full and then compared, so an equal one changes nothing. With
  // `remove` the three texts stay empty and the arguments are ignored. Otherwise an argument left
  // out takes its default: a tab with identifier 7 and no arguments gets "group-7", "Tab group"
  // and "blue".
  bool changed = change_tab(state, *window_label, tab_id, false, [&](BrowserTab& tab, BrowserWindow&) {
    std::optional<std::string> id, name, color;
    if (!remove) {
      id = group_id ? *group_id : "group-" + tab.id;
      name = group_name ? *group_name : "Tab group";
      color = group_color ? *group_color : "blue";
    }
    if (tab.group_id == id && tab.group_name == name && tab.group_color == color) return false;
    tab.group_id = std::move(id);
    tab.group_name = std::move(name);
    tab.group_color = std::move(color);
    return true;
  });
  if (changed) emit_and_save(parts, *window_label);
  return ok_status();
}

Status toggle_group_collapsed(const BrowserParts& parts, std::string_view tab_id) {
  auto& state = parts.state;
  auto window_label = window_of_tab(state, tab_id);
  if (!window_label) return error(window_label.error());
  // A tab without a group answers false, and the command then succeeds with no event.
  bool grouped = change_tab(state, *window_label, tab_id, false, [](BrowserTab& tab, BrowserWindow& record) {
    if (!tab.group_id) return false;
    const std::string group = *tab.group_id;
    // Worked out before the loop because the tab is itself a member and is changed there. All
    // members get this one value rather than being flipped singly: if the tab is expanded and
    // another member collapsed, both end collapsed.
    const bool collapsed = !tab.group_collapsed;
    for (auto& member : record.tabs) {
      if (member.group_id == group) member.group_collapsed = collapsed;
    }
    return true;
  });
  if (grouped) emit_and_save(parts, *window_label);
  return ok_status();
}

// `index` names a gap in the strip as it is before the move. In unpinned a, b, c, d, moving a to 2
// gives b, a, c, d, and moving d to 1 gives a, d, b, c. An unknown tab leaves the strip untouched.
bool reorder_tab(std::vector<BrowserTab>& strip, std::string_view tab_id, std::size_t index) {
  auto found = std::find_if(strip.begin(), strip.end(), [&](const BrowserTab& tab) { return tab.id == tab_id; });
  if (found == strip.end()) return false;
  const std::size_t from = static_cast<std::size_t>(found - strip.begin());
  // The count doubles as the index of the first unpinned tab, which holds only while the pinned
  // tabs lead the strip.
  const std::size_t pinned = static_cast<std::size_t>(
      std::count_if(strip.begin(), strip.end(), [](const BrowserTab& tab) { return tab.pinned; }));
  std::size_t to = index;
  // Taking the tab out shifts everything behind it one place left, so a target beyond its old
  // place drops by one.
  if (from < to) --to;
  // The strip holds at least the found tab, so the subtraction cannot wrap. With two of four tabs
  // pinned, moving the first to 4 gives 3 here, and the next step limits it to 1.
  to = std::min(to, strip.size() - 1);
  // The pinned block leads the strip; a tab stays on its side of it.
  to = from < pinned ? std::min(to, pinned - 1) : std::max(to, pinned);
  BrowserTab moved = std::move(*found);
  strip.erase(found);
  strip.insert(strip.begin() + static_cast<std::ptrdiff_t>(to), std::move(moved));
  return true;
}

Status move_tab_within(const BrowserParts& parts, std::string_view tab_id, std::size_t index) {
  auto& state = parts.state;
  auto window_label = window_of_tab(state, tab_id);
  if (!window_label) return error(window_label.error());
  // Place and move are settled under one lock, so `index` is applied to the strip as it stands at
  // that moment.
  bool moved = state.windows.with([&](std::vector<BrowserWindow>& windows) {
    return reorder_tab(window_record(windows, *window_label).tabs, tab_id, index);
  });
  if (!moved) return error("unknown tab id: " + cut_for_quote(tab_id));
  sort_tabs_pinned_first(state, *window_label);
  // Reached even when the tab ends where it began, so such a move also announces and saves.
  emit_and_save(parts, *window_label);
  return ok_status();
}

// The flag `windowIsPrivate` follows kind_keeps_session: it is true for registered windows of a
// kind that is not saved, and false for a window the manager does not know.
Json get_open_tabs(BrowserState& state) {
  std::set<std::string, std::less<>> private_labels;
  state.window_manager.with([&](const WindowManager& manager) {
    for (const auto& window : manager.registered) {
      if (!kind_keeps_session(window.kind)) private_labels.insert(window.label);
    }
  });
  return state.windows.with([&](const std::vector<BrowserWindow>& windows) {
    Json list = Json::array();
    // Windows without tabs add no entry but still use up a position, so with an empty window in
    // the middle of three, `windowIndex` takes the values 0 and 2.
    for (std::size_t position = 0; position < windows.size(); ++position) {
      const auto& window = windows[position];
      const bool is_private = private_labels.contains(window.label);
      for (const auto& tab : window.tabs) {
        Json entry = Json::object();
        entry["id"] = tab.id;
        entry["window"] = window.label;
        entry["windowIsPrivate"] = is_private;
        entry["title"] = tab.title;
        entry["url"] = tab.url;
        entry["active"] = tab.active;
        entry["pinned"] = tab.pinned;
        entry["audio"] = tab.audio;
        entry["muted"] = tab.muted;
        entry["windowIndex"] = position;
        list.push_back(std::move(entry));
      }
    }
    return list;
  });
}

}  // namespace qv::browser
