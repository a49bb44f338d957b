// The native end of find in page: the engine that the find script keeps in every document of a tab,
// reached by running one short call script in the tab's content web view and reading its answer.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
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

// What becomes of an answer that arrives after its caller stopped waiting; called on the main thread
// with the answer as read (none for an unusable one).
using LateFindAnswer = std::function<void(std::optional<EngineResult>)>;

// One operation sent to the engine of a content web view, its answer still to come.
class FindCall {
 public:
  struct Shared;
  explicit FindCall(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

  // Waits for the answer: until the answer wait has passed since the call was sent, or since the
  // view last answered an earlier call when that came later (a page working through several calls in
  // turn is still answering). Answers true when an answer came or none will come (the view is gone).
  bool wait();
  // The answer, read, when it came (none for a view that is gone, a refused evaluation, a page
  // without an engine or an unreadable answer). When it has not come, the call is given up: `late`
  // receives the answer should it come after all. The two never both happen, so a caller that records
  // the outcome under its own lock while calling this is ordered before the late answer.
  std::optional<EngineResult> take_or_give_up(LateFindAnswer late);

 private:
  std::shared_ptr<Shared> shared_;
};

// Sends `op` to the engine in the content web view `webview_label`.
FindCall send_find_op(platform::Shell& shell, const std::string& webview_label, const FindOp& op);

// Runs `op` on the engine in the content web view `webview_label` and waits for its answer (as
// FindCall::wait). None for a view that is gone, an evaluation the engine refused, a page without an
// engine, no answer in time or an unreadable one. Call from a worker, never the main thread.
std::optional<EngineResult> ask_find_engine(platform::Shell& shell, const std::string& webview_label, const FindOp& op);

}  // namespace qv::page
