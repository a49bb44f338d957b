// The native end of find in page: the engine that the find script keeps in every document of a tab,
// reached by running one short call script in the tab's content web view and reading its answer.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "browser/browser_state.h"
#include "page/find_script.h"
#include "platform/shell.h"
#include "util/json.h"

namespace qv::page {

// One operation for the engine.
struct FindOp {
  enum class Kind { Search, Next, Previous, Refresh, Clear };
  Kind kind = Kind::Clear;
  std::string query;            // Search only
  bool case_sensitive = false;  // Search only

  static FindOp search(std::string query, bool case_sensitive) {
    return {Kind::Search, std::move(query), case_sensitive};
  }
  static FindOp next() { return {Kind::Next}; }
  static FindOp previous() { return {Kind::Previous}; }
  static FindOp refresh() { return {Kind::Refresh}; }
  static FindOp clear() { return {Kind::Clear}; }
};

// The request as compact JSON ("op", then "query" and "caseSensitive" for a search).
std::string write_find_op(const FindOp& op);
// The script that runs `op` on the engine of the page and yields its answer, or null without an engine.
std::string find_call_script(const FindOp& op);

// The engine's answer.
struct EngineResult {
  std::int32_t match_count = 0;
  std::int32_t current_match = 0;
  bool supported = false;
  bool operator==(const EngineResult&) const = default;
};

// Reads an answer: missing members are 0, 0 and false and other members are ignored; null, anything
// but an object, or a count that is not a 32-bit integer is no answer.
std::optional<EngineResult> read_engine_result(const Json& answer);

// The active tab of `window_label` and its web view's label, or none.
struct ActiveTab {
  std::string tab_id;
  std::string webview_label;
};
std::optional<ActiveTab> active_tab_webview(browser::BrowserState& state, std::string_view window_label);

// How long a page has to answer: 1.5 s.
constexpr std::chrono::milliseconds kFindAnswerWait{1500};
// Tests shorten the wait; zero restores it.
void set_find_answer_wait_for_testing(std::chrono::milliseconds wait);

// Runs `op` on the engine in the content web view `webview_label` and waits for its answer, at most
// the answer wait. None for a view that is gone, an evaluation the engine refused, a page without an
// engine, no answer in time or an unreadable one. Call from a worker, never the main thread.
std::optional<EngineResult> ask_find_engine(platform::Shell& shell, const std::string& webview_label, const FindOp& op);

}  // namespace qv::page
