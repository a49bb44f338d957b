/*
 * Turns a window's tab records into the JSON the chrome draws its strip from. Records are copied
 * into views while the windows lock is held; the JSON is built and sent from those copies once the
 * lock is released. A request for the strip and a change announced on the main thread share that
 * path, while a change announced from a worker is queued and looks the window up when it runs.
 */
#include "browser/tab_view.h"

#include <optional>

#include "browser/address.h"
#include "util/white_space.h"

namespace qv::browser {

TabView tab_view_of(const BrowserTab& tab) {
  TabView view;
  view.id = tab.id;
  view.label = tab.label;
  view.title = tab.title;
  view.url = tab.url;
  view.active = tab.active;
  view.loading = tab.loading;
  view.pending = tab.pending;
  view.target = tab.target;
  view.favicon = tab.favicon;
  view.pdf = tab_is_pdf(tab.url, tab.title);
  view.pinned = tab.pinned;
  view.audio = tab.audio;
  view.muted = tab.muted;
  view.autofill = tab.autofill;
  view.group_id = tab.group_id;
  view.group_name = tab.group_name;
  view.group_color = tab.group_color;
  view.group_collapsed = tab.group_collapsed;
  return view;
}

bool looks_like_pdf(std::string_view text) {
  // For "Report.PDF?page=2" the cut is 10, the part is "Report.PDF" and its last four characters
  // fold to ".pdf", so the answer is true. Without "?" or "#" the cut is npos and substr takes the
  // whole text.
  std::size_t cut = text.find_first_of("?#");
  if (cut == 0) return false;
  std::string_view part = trim_white_space(text.substr(0, cut));
  // A shorter part would make size() - 4 wrap around and substr throw; ".pdf" alone still passes.
  if (part.size() < 4) return false;
  std::string_view ending = part.substr(part.size() - 4);
  static constexpr std::string_view kPdf = ".pdf";
  for (std::size_t i = 0; i < 4; ++i) {
    char c = ending[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kPdf[i]) return false;
  }
  return true;
}

bool tab_is_pdf(std::string_view url, std::string_view title) {
  // Tested before the title, so an internal page titled "notes.pdf" does not count as a PDF.
  if (strip_internal_scheme(url)) return false;
  return looks_like_pdf(url) || looks_like_pdf(title);
}

Json tab_target_json(const TabTarget& target) {
  Json object = Json::object();
  if (const auto* web = std::get_if<WebTarget>(&target)) {
    object["kind"] = "web";
    object["url"] = web->url;
  } else if (const auto* internal = std::get_if<InternalTarget>(&target)) {
    object["kind"] = "internal";
    object["route"] = std::string(route_word(internal->route));
  } else if (const auto* not_found = std::get_if<NotFoundTarget>(&target)) {
    object["kind"] = "notfound";
    object["route"] = not_found->route;
  } else {
    // The last alternative is taken without a test: a new kind of target needs its own branch
    // above, or std::get throws here.
    const auto& failed = std::get<FailedTarget>(target);
    object["kind"] = "failed";
    object["url"] = failed.url;
    object["reason"] = std::string(load_failure_word(failed.reason));
  }
  return object;
}

Json tab_view_json(const TabView& view) {
  Json autofill = Json::array();
  for (const auto& field : view.autofill) {
    Json entry = Json::object();
    entry["kind"] = field.kind;
    entry["type"] = field.type;
    entry["name"] = field.name;
    autofill.push_back(std::move(entry));
  }
  // Members go out in the order they are assigned, so moving a line below changes what the chrome
  // receives. The reserved 18 counts them all, "pending" included.
  Json object = Json::object();
  object.get_ref<Json::object_t&>().reserve(18);  // one allocation for the members below
  object["id"] = view.id;
  object["label"] = view.label;
  object["title"] = view.title;
  object["url"] = view.url;
  object["active"] = view.active;
  object["loading"] = view.loading;
  object["target"] = tab_target_json(view.target);
  object["favicon"] = json_or_null(view.favicon);
  object["pdf"] = view.pdf;
  object["pinned"] = view.pinned;
  object["audio"] = view.audio;
  object["muted"] = view.muted;
  object["autofill"] = std::move(autofill);
  object["group_id"] = json_or_null(view.group_id);
  object["group_name"] = json_or_null(view.group_name);
  object["group_color"] = json_or_null(view.group_color);
  object["group_collapsed"] = view.group_collapsed;
  // Added after the members the record always had, so that their order stays as it was.
  object["pending"] = view.pending;
  return object;
}

Json tab_views_json(const std::vector<TabView>& views) {
  Json array = Json::array();
  for (const auto& view : views) array.push_back(tab_view_json(view));
  return array;
}

std::vector<TabView> snapshot_window_tabs(BrowserState& state, std::string_view window_label) {
  return state.windows.with([&](std::vector<BrowserWindow>& windows) {
    std::vector<TabView> views;
    // The label goes through window_record, so asking for an unknown window yields an empty strip
    // and leaves an empty record behind.
    const auto& record = window_record(windows, window_label);
    views.reserve(record.tabs.size());
    for (const auto& tab : record.tabs) views.push_back(tab_view_of(tab));
    return views;
  });
}

void emit_tabs_changed(platform::Shell& shell, BrowserState& state, std::string_view window_label) {
  if (shell.is_main_thread()) {
    shell.emit_to(window_label, "tabs-changed", tab_views_json(snapshot_window_tabs(state, window_label)));
    return;
  }
  // From a worker the strip is read on the main thread, where events are sent, in the order of sending:
  // read here and queued, it could reach the chrome after a newer strip read on the main thread, and the
  // chrome would go on showing tabs already closed. A window gone meanwhile is sent nothing.
  shell.run_on_main([&shell, &state, label = std::string(window_label)] {
    // The search is done by hand because window_record would create a record for a window closed
    // since the job was queued. The optional keeps two cases apart: nullopt for no such window,
    // and an empty vector for a window without tabs, which is still sent as "[]".
    auto views = state.windows.with([&](std::vector<BrowserWindow>& windows) -> std::optional<std::vector<TabView>> {
      for (const auto& record : windows) {
        if (record.label != label) continue;
        std::vector<TabView> found;
        found.reserve(record.tabs.size());
        for (const auto& tab : record.tabs) found.push_back(tab_view_of(tab));
        return found;
      }
      return std::nullopt;
    });
    if (views) shell.emit_to(label, "tabs-changed", tab_views_json(*views));
  });
}

Json get_tabs(BrowserState& state, std::string_view window_label) {
  return tab_views_json(snapshot_window_tabs(state, window_label));
}

}  // namespace qv::browser
