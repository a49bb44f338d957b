#include "page/find_engine.h"

#include <atomic>
#include <future>
#include <limits>
#include <memory>

namespace qv::page {
namespace {

std::atomic<std::int64_t> answer_wait_override_ms{0};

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

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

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

// The first answer sent before `deadline`; none when the deadline passes or the sending end is gone.
std::optional<Result<Json>> recv_script_answer(std::future<Result<Json>>& answer,
                                               std::chrono::steady_clock::time_point deadline) {
  if (answer.wait_until(deadline) != std::future_status::ready) return std::nullopt;
  try {
    return answer.get();
  } catch (const std::future_error&) {
    return std::nullopt;  // dropped unsent: the view was gone
  }
}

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
    return R"({"op":"clear"})";
  }
}

std::string find_call_script(const FindOp& op) {
  std::string request = write_find_op(op);
  // The request is pasted into script text, where these two characters would end a line; escaped,
  // the engine still receives the same characters.
  replace_all(request, "\u2028", "\\u2028");
  replace_all(request, "\u2029", "\\u2029");
  return "(function(){var e=window[" + json_quote(find_token()) + "];return e?e.run(" + request + "):null;})()";
}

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

std::optional<EngineResult> ask_find_engine(platform::Shell& shell, const std::string& webview_label,
                                            const FindOp& op) {
  std::string script = find_call_script(op);
  // The main-thread job and the evaluation's callback share the sending end; when both are gone
  // without sending (no such view), the wait ends at once.
  auto sender = std::make_shared<std::promise<Result<Json>>>();
  std::future<Result<Json>> answer = sender->get_future();
  shell.run_on_main([&shell, webview_label, script = std::move(script), sender = std::move(sender)]() mutable {
    platform::ContentView* view = shell.content_view(webview_label);
    if (view == nullptr) return;
    view->evaluate_in_page_scripts(script, [sender](Result<Json> value) {
      try {
        sender->set_value(std::move(value));
      } catch (const std::future_error&) {
        // Answered twice: the first answer stands.
      }
    });
  });
  auto received = recv_script_answer(answer, std::chrono::steady_clock::now() + answer_wait());
  if (!received || !received->ok()) return std::nullopt;
  return read_engine_result(**received);
}

}  // namespace qv::page
