/*
 * Sends find operations to a content view as script and turns what comes back into a checked
 * result. send_find_op() posts the script to the main thread and returns a FindCall at once; the
 * caller then blocks in wait() and collects the answer with take_or_give_up(), or leaves a handler
 * there for a late one. Both sides meet in one Shared record, whose mutex settles which of the two
 * gets the answer. A table of answer times, common to all calls, lets a wait go on while the page
 * is still working through earlier ones.
 */
#include "page/find_engine.h"

#include <atomic>
#include <condition_variable>
#include <limits>
#include <map>
#include <memory>
#include <mutex>

namespace qv::page {
namespace {

std::atomic<std::int64_t> answer_wait_override_ms{0};

// An override of zero or less means the default wait.
std::chrono::milliseconds answer_wait() {
  std::int64_t override_ms = answer_wait_override_ms.load();
  return override_ms > 0 ? std::chrono::milliseconds(override_ms) : kFindAnswerWait;
}

std::string_view op_word(FindOp::Kind kind) {
  switch (kind) {
    case FindOp::Kind::Search: return "search";
    case FindOp::Kind::Next: return "next";
    case FindOp::Kind::Previous: return "previous";
    case FindOp::Kind::Refresh: return "refresh";
    case FindOp::Kind::Clear: return "clear";
  }
  return "clear";
}

// The search resumes after the inserted text, so a `to` that contains `from` is not replaced
// again. `from` must not be empty, or the loop would never end.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// Unsigned values are tested first because is_number_integer() is true for them too:
// 18446744073709551615 read as signed would pass as -1. 2147483647 is accepted, 2147483648 is not,
// nor is a fraction such as 3.0.
std::optional<std::int32_t> read_i32(const Json& value) {
  if (value.is_number_unsigned()) {
    auto number = value.get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return std::nullopt;
    return static_cast<std::int32_t>(number);
  }
  if (value.is_number_integer()) {
    auto number = value.get<std::int64_t>();
    if (number < std::numeric_limits<std::int32_t>::min() || number > std::numeric_limits<std::int32_t>::max()) {
      return std::nullopt;
    }
    return static_cast<std::int32_t>(number);
  }
  return std::nullopt;
}

using Clock = std::chrono::steady_clock;

// When each content view last answered a find call. Only the waits read it: a call that finds the
// page answering earlier calls after it was sent waits on.
class AnswerTimes {
 public:
  void record(const std::string& webview_label) {
    std::lock_guard lock(mutex_);
    last_[webview_label] = Clock::now();
  }
  std::optional<Clock::time_point> last(const std::string& webview_label) {
    std::lock_guard lock(mutex_);
    auto found = last_.find(webview_label);
    if (found == last_.end()) return std::nullopt;
    return found->second;
  }

 private:
  std::mutex mutex_;
  std::map<std::string, Clock::time_point> last_;
};

AnswerTimes& answer_times() {
  static AnswerTimes times;
  return times;
}

std::optional<EngineResult> read_answer(const Result<Json>& answer) {
  if (!answer.ok()) return std::nullopt;
  return read_engine_result(*answer);
}

}  // namespace

// `mutex` guards the answer, both flags and `late`. The label and `sent` are set before the call
// is posted and only read afterwards, so they need no lock.
struct FindCall::Shared {
  std::string webview_label;
  Clock::time_point sent = Clock::now();
  std::mutex mutex;
  std::condition_variable changed;
  std::optional<Result<Json>> answer;
  bool gone = false;  // no answer will come: the view was gone
  bool given_up = false;
  LateFindAnswer late;

  // Main thread.
  void deliver(Result<Json> value) {
    // Recorded even for a call already given up: it shows that the page is working, which prolongs
    // the waits of calls queued behind it.
    answer_times().record(webview_label);
    LateFindAnswer handler;
    {
      std::lock_guard lock(mutex);
      if (answer || gone) return;  // answered twice: the first answer stands
      if (!given_up) {
        answer = std::move(value);
        changed.notify_all();
        return;
      }
      gone = true;
      handler = std::move(late);
    }
    // Runs with `mutex` released. The handler may take the window-state lock, and
    // take_or_give_up() is called with that lock held, so calling it under `mutex` could deadlock.
    if (handler) handler(read_answer(value));
  }

  // Also runs after a normal delivery, where it changes nothing for the caller: take_or_give_up()
  // looks at the answer before `gone`.
  void close() {
    std::lock_guard lock(mutex);
    gone = true;
    changed.notify_all();
  }
};

namespace {

// Held by the main-thread job and the evaluation's callback; when both are gone without an answer
// (no such view), the wait ends at once.
class Sender {
 public:
  explicit Sender(std::shared_ptr<FindCall::Shared> shared) : shared_(std::move(shared)) {}
  // A copy's destructor would close the call while the other copy could still deliver.
  Sender(const Sender&) = delete;
  Sender& operator=(const Sender&) = delete;
  ~Sender() { shared_->close(); }
  void deliver(Result<Json> value) const { shared_->deliver(std::move(value)); }

 private:
  std::shared_ptr<FindCall::Shared> shared_;
};

}  // namespace

std::string write_find_op(const FindOp& op) {
  Json request = Json::object();
  request["op"] = op_word(op.kind);
  if (op.kind == FindOp::Kind::Search) {
    request["query"] = op.query;
    request["caseSensitive"] = op.case_sensitive;
  }
  try {
    return request.dump();
  } catch (const Json::exception&) {
    // dump() throws when the query is not valid UTF-8; the page then gets a clear instead of a
    // search.
    return R"({"op":"clear"})";
  }
}

std::string find_call_script(const FindOp& op) {
  std::string request = write_find_op(op);
  // The request is pasted into script text, where these two characters would end a line; escaped,
  // the engine still receives the same characters.
  replace_all(request, "\u2028", "\\u2028");
  replace_all(request, "\u2029", "\\u2029");
  // Without an engine under the token the script yields null, which read_engine_result() turns
  // into no result.
  return "(function(){var e=window[" + json_quote(find_token()) + "];return e?e.run(" + request + "):null;})()";
}

// Unknown keys are skipped and missing ones keep the defaults, but one value of the wrong type or
// range rejects the whole answer.
std::optional<EngineResult> read_engine_result(const Json& answer) {
  if (!answer.is_object()) return std::nullopt;
  EngineResult result;
  for (const auto& [key, value] : answer.items()) {
    if (key == "match_count" || key == "current_match") {
      auto number = read_i32(value);
      if (!number) return std::nullopt;
      (key == "match_count" ? result.match_count : result.current_match) = *number;
    } else if (key == "supported") {
      if (!value.is_boolean()) return std::nullopt;
      result.supported = value.get<bool>();
    }
  }
  return result;
}

std::optional<ActiveTab> active_tab_webview(browser::BrowserState& state, std::string_view window_label) {
  return state.windows.with([&](std::vector<browser::BrowserWindow>& windows) -> std::optional<ActiveTab> {
    const browser::BrowserWindow& record = browser::window_record(windows, window_label);
    if (!record.active_tab) return std::nullopt;
    for (const auto& tab : record.tabs) {
      if (tab.id == *record.active_tab) return ActiveTab{tab.id, tab.label};
    }
    return std::nullopt;
  });
}

void set_find_answer_wait_for_testing(std::chrono::milliseconds wait) { answer_wait_override_ms = wait.count(); }

FindCall send_find_op(platform::Shell& shell, const std::string& webview_label, const FindOp& op) {
  auto shared = std::make_shared<FindCall::Shared>();
  shared->webview_label = webview_label;
  auto sender = std::make_shared<Sender>(shared);
  shell.run_on_main([&shell, webview_label, script = find_call_script(op), sender = std::move(sender)]() mutable {
    platform::ContentView* view = shell.content_view(webview_label);
    // With no view, the job's Sender is the last one; its destruction closes the call, so the
    // waiter need not sit out the deadline.
    if (view == nullptr) return;
    view->evaluate_in_page_scripts(script, [sender](Result<Json> value) { sender->deliver(std::move(value)); });
  });
  return FindCall(std::move(shared));
}

// Each timeout looks for an answer the view gave to any call since this one was sent. With a 100
// ms wait, an answer 80 ms after sending moves the deadline from 100 to 180; if nothing more comes
// by then, the result is false.
bool FindCall::wait() {
  Shared& call = *shared_;
  auto deadline = call.sent + answer_wait();
  std::unique_lock lock(call.mutex);
  while (!call.changed.wait_until(lock, deadline, [&] { return call.answer.has_value() || call.gone; })) {
    auto last = answer_times().last(call.webview_label);
    if (!last || *last <= call.sent || *last + answer_wait() <= Clock::now()) return false;
    deadline = *last + answer_wait();
  }
  return true;
}

// Checking for the answer and leaving the handler happen under one lock, so an answer is either
// returned here or passed to `late`, never lost between them.
std::optional<EngineResult> FindCall::take_or_give_up(LateFindAnswer late) {
  Shared& call = *shared_;
  std::lock_guard lock(call.mutex);
  if (call.answer) return read_answer(*call.answer);
  if (!call.gone) {
    call.given_up = true;
    call.late = std::move(late);
  }
  return std::nullopt;
}

std::optional<EngineResult> ask_find_engine(platform::Shell& shell, const std::string& webview_label,
                                            const FindOp& op) {
  FindCall call = send_find_op(shell, webview_label, op);
  call.wait();
  // wait()'s result is not needed, since an answer arriving just after the timeout is still picked
  // up here. With an empty handler, a later one is dropped.
  return call.take_or_give_up({});
}

}  // namespace qv::page
