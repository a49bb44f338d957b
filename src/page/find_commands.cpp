#include "page/find_commands.h"

#include <mutex>
#include <utility>

#include "browser/browser_state.h"
#include "browser/main_thread.h"

namespace qv::page {
namespace {

using browser::BrowserWindow;
using browser::FindState;
using browser::FindSupport;
using Windows = std::vector<BrowserWindow>;

FindState& find_of(Windows& windows, std::string_view window_label) {
  return browser::window_record(windows, window_label).find;
}

// Applies an outcome to the window's state unless a newer operation's outcome is already there;
// answers the state either way.
template <class Change>
FindState settle_outcome(browser::BrowserState& state, std::string_view window_label, std::uint64_t sequence,
                         Change change) {
  return state.windows.with([&](Windows& windows) {
    FindState& find = find_of(windows, window_label);
    if (sequence < find.applied) return find;
    find.applied = sequence;
    return change(find);
  });
}

// Drops the counts as a new outcome of their own: answers of operations started before it are dropped.
void drop_counts(FindState& find) {
  find.match_count = 0;
  find.current_match = 0;
  find.searched_tab.reset();
  find.applied = ++find.issued;
}

// Held by a worker from numbering an operation to sending it (never on the main thread, which the
// existence check waits for).
std::mutex& find_send_order() {
  static std::mutex order;
  return order;
}

bool view_exists(platform::Shell& shell, const std::string& webview_label) {
  return browser::run_on_main_and_wait(shell,
                                       [&shell, webview_label] { return shell.content_view(webview_label) != nullptr; })
      .value_or(false);
}

FindOp search_of(const FindState& find) { return FindOp::search(find.query, find.case_sensitive); }

// An answer that came after its operation was given up as "unavailable": the page does answer, so
// while that outcome is still the window's latest, the answer replaces it and the window's chrome
// hears of it at once. Main thread.
void apply_late_answer(const browser::BrowserParts& parts, const std::string& window_label, std::uint64_t sequence,
                       const std::string& tab_id, const std::optional<EngineResult>& late) {
  platform::Shell& shell = parts.shell;
  if (!late || !late->supported) return;
  auto changed = parts.state.windows.with([&](Windows& windows) -> std::optional<FindState> {
    FindState& find = find_of(windows, window_label);
    if (find.applied != sequence || find.support != FindSupport::Unavailable) return std::nullopt;
    return apply_engine_result(late, tab_id, find);
  });
  if (changed) shell.emit_to(window_label, "find-changed", write_find_state(*changed));
}

}  // namespace

std::string_view find_support_word(FindSupport support) {
  switch (support) {
    case FindSupport::Supported: return "supported";
    case FindSupport::Unsupported: return "unsupported";
    case FindSupport::Unavailable: return "unavailable";
  }
  return "unsupported";
}

Json write_find_state(const FindState& state) {
  Json json = Json::object();
  json["support"] = find_support_word(state.support);
  json["query"] = state.query;
  json["case_sensitive"] = state.case_sensitive;
  json["match_count"] = state.match_count;
  json["current_match"] = state.current_match;
  json["open"] = state.open;
  return json;
}

FindState apply_engine_result(const std::optional<EngineResult>& answer, const std::string& tab_id, FindState& state) {
  if (answer && answer->supported) {
    state.support = FindSupport::Supported;
    state.match_count = answer->match_count;
    state.current_match = answer->current_match;
    state.searched_tab = tab_id;
  } else {
    state.support = FindSupport::Unavailable;
    state.match_count = 0;
    state.current_match = 0;
    state.searched_tab.reset();
  }
  return state;
}

FindState run_find_op(const browser::BrowserParts& parts, std::string_view window_label, const FindOp& op) {
  return run_find_op_with(parts, window_label, [&op](const FindState&) { return op; });
}

FindState run_find_op_with(const browser::BrowserParts& parts, std::string_view window_label,
                           const std::function<FindOp(const FindState&)>& make_op) {
  platform::Shell& shell = parts.shell;
  auto& state = parts.state;
  // Operations are numbered and sent to the page under one lock, so the page runs them in the order
  // of their numbers: a "next" sent right after a search steps through that search's matches, and the
  // answer kept as the newest is the one the page gave last.
  std::unique_lock sending(find_send_order());
  auto [sequence, op] = state.windows.with([&](Windows& windows) {
    FindState& find = find_of(windows, window_label);
    return std::pair{++find.issued, make_op(find)};
  });

  auto tab = active_tab_webview(state, window_label);
  if (!tab || !view_exists(shell, tab->webview_label)) {
    sending.unlock();
    return settle_outcome(state, window_label, sequence, [](FindState& find) {
      find.support = FindSupport::Unsupported;
      find.match_count = 0;
      find.current_match = 0;
      find.searched_tab.reset();
      return find;
    });
  }
  FindCall call = send_find_op(shell, tab->webview_label, op);
  sending.unlock();
  // No lock is held while the page works.
  call.wait();
  return settle_outcome(state, window_label, sequence, [&](FindState& find) {
    // Taken under the lock, so that an answer that comes too late finds this outcome recorded.
    auto answer = call.take_or_give_up(
        [parts, window = std::string(window_label), sequence, tab_id = tab->tab_id](std::optional<EngineResult> late) {
          apply_late_answer(parts, window, sequence, tab_id, late);
        });
    return apply_engine_result(answer, tab->tab_id, find);
  });
}

FindState find_open(const browser::BrowserParts& parts, std::string_view window_label,
                    const std::optional<std::string>& query) {
  FindState opened = parts.state.windows.with([&](Windows& windows) {
    FindState& find = find_of(windows, window_label);
    find.open = true;
    if (query) find.query = *query;
    return find;
  });
  return run_find_op(parts, window_label, search_of(opened));
}

FindState find_search(const browser::BrowserParts& parts, std::string_view window_label, const std::string& query,
                      bool case_sensitive) {
  parts.state.windows.with([&](Windows& windows) {
    FindState& find = find_of(windows, window_label);
    find.open = true;
    find.query = query;
    find.case_sensitive = case_sensitive;
  });
  return run_find_op(parts, window_label, FindOp::search(query, case_sensitive));
}

FindState find_next(const browser::BrowserParts& parts, std::string_view window_label) {
  return run_find_op(parts, window_label, FindOp::next());
}

FindState find_previous(const browser::BrowserParts& parts, std::string_view window_label) {
  return run_find_op(parts, window_label, FindOp::previous());
}

FindState find_refresh(const browser::BrowserParts& parts, std::string_view window_label) {
  return run_find_op(parts, window_label, FindOp::refresh());
}

FindState find_close(const browser::BrowserParts& parts, std::string_view window_label) {
  run_find_op(parts, window_label, FindOp::clear());
  return parts.state.windows.with([&](Windows& windows) {
    FindState& find = find_of(windows, window_label);
    find.query.clear();
    find.open = false;
    drop_counts(find);
    return find;
  });
}

FindState find_status(const browser::BrowserParts& parts, std::string_view window_label) {
  auto& state = parts.state;
  auto stored = [&] { return state.windows.with([&](Windows& windows) { return find_of(windows, window_label); }); };
  FindState now = stored();
  if (!now.open) return now;
  auto tab = active_tab_webview(state, window_label);
  if (tab && now.searched_tab == tab->tab_id) return stored();
  return run_find_op_with(parts, window_label, search_of);
}

void find_after_load(const browser::BrowserParts& parts, std::string_view window_label) {
  platform::Shell& shell = parts.shell;
  auto& state = parts.state;
  auto open = state.windows.with([&](Windows& windows) -> std::optional<FindState> {
    FindState& find = find_of(windows, window_label);
    if (!find.open) return std::nullopt;
    drop_counts(find);
    return find;
  });
  if (!open || open->query.empty()) return;
  // It waits for the page: the growing pool, not a command worker.
  shell.blocking_jobs().post([parts, window = std::string(window_label)] { refresh_find_after_load(parts, window); });
}

void refresh_find_after_load(const browser::BrowserParts& parts, const std::string& window_label) {
  platform::Shell& shell = parts.shell;
  // The query is read when the search starts: one typed while the page loaded is not undone.
  FindState after = run_find_op_with(parts, window_label, search_of);
  shell.emit_to(window_label, "find-changed", write_find_state(after));
}

}  // namespace qv::page
