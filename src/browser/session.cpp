/*
 * Turns the strips of browser windows into the session file's JSON text and reads that text back.
 * Saving goes in steps: the labels of windows worth keeping and the path are read from the window
 * manager, the strips are copied under the windows lock together with a write ticket, and the
 * writer thread later builds and writes the text from that private copy. Reading descends from
 * file to window to tab, and the first error found ends the whole read.
 */
#include "browser/session.h"

#include <set>

#include "context/data_folder.h"
#include "mirravel_id/pkce.h"
#include "mirravel_id/sign_in_settings.h"
#include "util/atomic_write.h"

namespace qv::browser {
namespace {

Json session_tab_json(const SessionTab& tab) {
  Json object = Json::object();
  object["url"] = tab.url;
  object["title"] = json_or_null(tab.title);
  object["active"] = tab.active;
  object["pinned"] = tab.pinned;
  object["muted"] = tab.muted;
  object["group_id"] = json_or_null(tab.group_id);
  object["group_name"] = json_or_null(tab.group_name);
  object["group_color"] = json_or_null(tab.group_color);
  object["group_collapsed"] = tab.group_collapsed;
  return object;
}

// Null gives a successful result holding an empty optional, so the caller can tell an absent text
// from a value of the wrong type, which is an error.
Result<std::optional<std::string>> read_optional_text(const Json& value) {
  if (value.is_null()) return std::optional<std::string>();
  auto text = read_string(value);
  if (!text) return error(text.error());
  return std::optional<std::string>(std::move(*text));
}

// Goes through the members in one pass and picks the target by key; a key that matches no branch
// leaves the status ok. Members not given keep the defaults of SessionTab, so
// {"url":"about:blank"} reads as an inactive, unpinned, unmuted tab without title or group.
Result<SessionTab> read_session_tab(const Json& value) {
  if (!value.is_object()) return error(invalid_type(value, "struct SessionTab"));
  SessionTab tab;
  // Kept apart from the text because an empty url string is accepted; only a missing member is an
  // error.
  bool has_url = false;
  for (const auto& [key, member] : value.items()) {
    auto read_flag = [&](bool& into) -> Status {
      auto flag = read_bool(member);
      if (!flag) return error(flag.error());
      into = *flag;
      return ok_status();
    };
    auto read_text = [&](std::optional<std::string>& into) -> Status {
      auto text = read_optional_text(member);
      if (!text) return error(text.error());
      into = std::move(*text);
      return ok_status();
    };
    Status status = ok_status();
    if (key == "url") {
      auto url = read_string(member);
      if (!url) return error(url.error());
      tab.url = std::move(*url);
      has_url = true;
    } else if (key == "title") {
      status = read_text(tab.title);
    } else if (key == "active") {
      status = read_flag(tab.active);
    } else if (key == "pinned") {
      status = read_flag(tab.pinned);
    } else if (key == "muted") {
      status = read_flag(tab.muted);
    } else if (key == "group_id") {
      status = read_text(tab.group_id);
    } else if (key == "group_name") {
      status = read_text(tab.group_name);
    } else if (key == "group_color") {
      status = read_text(tab.group_color);
    } else if (key == "group_collapsed") {
      status = read_flag(tab.group_collapsed);
    }
    // Covers the branches that use the two helpers; the url branch has already returned its own
    // error.
    if (!status) return error(status.error());
  }
  if (!has_url) return error(missing_field("url"));
  return tab;
}

// The object check has to come before the search for "tabs". An error in one tab fails the window,
// and through read_session_file the file.
Result<SessionWindow> read_session_window(const Json& value) {
  if (!value.is_object()) return error(invalid_type(value, "struct SessionWindow"));
  auto found = value.find("tabs");
  if (found == value.end()) return error(missing_field("tabs"));
  auto tabs = read_records<SessionTab>(*found, read_session_tab);
  if (!tabs) return error(tabs.error());
  return SessionWindow{std::move(*tabs)};
}

}  // namespace

SessionTab session_tab_of(const BrowserTab& tab) {
  SessionTab saved;
  // get_if gives null when the target holds another alternative, so the variant alone decides
  // which address is saved.
  const auto* failed = std::get_if<FailedTarget>(&tab.target);
  saved.url = failed != nullptr ? failed->url : tab.url;
  saved.title = tab.title;
  saved.active = tab.active;
  saved.pinned = tab.pinned;
  saved.muted = tab.muted;
  saved.group_id = tab.group_id;
  saved.group_name = tab.group_name;
  saved.group_color = tab.group_color;
  saved.group_collapsed = tab.group_collapsed;
  return saved;
}

// save_session runs this on the writer thread, so it works only on the vector it is given and must
// not reach into browser state.
std::string session_file_text(const std::vector<SessionWindow>& windows) {
  Json list = Json::array();
  for (const auto& window : windows) {
    Json tabs = Json::array();
    for (const auto& tab : window.tabs) tabs.push_back(session_tab_json(tab));
    Json object = Json::object();
    object["tabs"] = std::move(tabs);
    list.push_back(std::move(object));
  }
  Json root = Json::object();
  root["windows"] = std::move(list);
  return to_compact_text(root);
}

// The two lists are read independently: a root of {} succeeds with both empty, and a file holding
// both forms fills both. Choosing between them is left to the caller.
Result<SessionFile> read_session_file(std::string_view text) {
  auto parsed = parse_json_strict(text);
  if (!parsed) return error(parsed.error());
  const Json& root = *parsed;
  if (!root.is_object()) return error(invalid_type(root, "struct SessionFile"));
  SessionFile file;
  if (auto found = root.find("windows"); found != root.end()) {
    auto windows = read_records<SessionWindow>(*found, read_session_window);
    if (!windows) return error(windows.error());
    file.windows = std::move(*windows);
  }
  if (auto found = root.find("tabs"); found != root.end()) {
    auto tabs = read_records<SessionTab>(*found, read_session_tab);
    if (!tabs) return error(tabs.error());
    file.tabs = std::move(*tabs);
  }
  return file;
}

std::filesystem::path session_file_path(BrowserState& state) {
  auto folder = state.window_manager.with([](const WindowManager& manager) { return manager.data_folder; });
  return folder.value_or(context::data_dir()) / kSessionFileName;
}

void save_session(BrowserState& state) {
  // A strip that a restore has only half filled would otherwise replace the fuller session on
  // disk.
  if (state.restoring.load()) return;

  // Labels and path are gathered under the window manager's lock before the windows lock is taken,
  // so the two are not nested here.
  std::set<std::string, std::less<>> saved_labels;
  std::filesystem::path path;
  state.window_manager.with([&](const WindowManager& manager) {
    for (const auto& window : manager.registered) {
      if (kind_keeps_session(window.kind)) saved_labels.insert(window.label);
    }
    path = manager.data_folder.value_or(context::data_dir()) / kSessionFileName;
  });

  // The sign-in page stays out: its address carries the state that makes its callback acceptable.
  const std::string identity_address = mirravel_id::sign_in_settings_from_environment().identity_address;
  std::vector<SessionWindow> windows;
  WriteGeneration generation = 0;
  state.windows.with([&](const std::vector<BrowserWindow>& records) {
    for (const auto& record : records) {
      if (record.tabs.empty() || !saved_labels.contains(record.label)) continue;
      SessionWindow window;
      window.tabs.reserve(record.tabs.size());
      for (const auto& tab : record.tabs) {
        SessionTab saved = session_tab_of(tab);
        if (!mirravel_id::is_login_page(saved.url, identity_address)) window.tabs.push_back(std::move(saved));
      }
      // A window whose only tab was the sign-in page is empty by now and is dropped, which keeps
      // the rule that a written window has at least one tab.
      if (!window.tabs.empty()) windows.push_back(std::move(window));
    }
    // The ticket is drawn while the strips are still locked, so tickets follow the order of the
    // copies. Drawn after the lock, an older copy could get the later ticket and overwrite newer
    // tabs.
    if (!windows.empty()) generation = next_write_generation(path);
  });
  if (windows.empty()) return;

  // Written on the session's writer thread; a failed write leaves the previous file in place, and the
  // next change of a strip writes again.
  state.session_saves.save(
      path, generation, [windows = std::move(windows)] { return session_file_text(windows); },
      [&state](const std::filesystem::path& target, std::string_view bytes, WriteGeneration ticket) -> Status {
        // The check runs before the write, and its error ends the save with the target not yet
        // replaced.
        if (auto kept = state.session_file_check.before_write(target); !kept) return kept;
        return write_json_atomically(target, bytes, ticket);
      });
}

void flush_session_saves(BrowserState& state) { state.session_saves.flush(); }

}  // namespace qv::browser
