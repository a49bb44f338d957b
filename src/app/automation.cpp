#include "app/automation.h"

#include "app/dispatcher.h"

namespace qv::app {
namespace {

std::string answer(const Json& id, bool ok, Json value) {
  Json out = Json::object();
  out["id"] = id;
  out["ok"] = ok;
  out[ok ? "value" : "error"] = std::move(value);
  return to_compact_text(out);
}

Json window_facts(platform::Window& window) {
  auto size = window.inner_size();
  auto fullscreen = window.is_fullscreen();
  return Json{{"label", window.label()},           {"visible", window.is_visible()},
              {"width", size.width},               {"height", size.height},
              {"maximized", window.is_maximized()}, {"fullscreen", fullscreen.ok() && *fullscreen},
              {"focused", window.is_focused()}};
}

}  // namespace

Automation::Automation(platform::Shell& shell) : shell_(shell), log_(std::make_shared<EventLog>()) {
  shell_.add_event_observer([log = log_](const platform::EmittedEvent& event) {
    std::lock_guard guard(log->lock);
    log->events.push_back(event);
  });
}

void Automation::handle_line(const std::string& line, std::function<void(std::string)> reply) {
  auto parsed = parse_json_strict(line);
  if (!parsed || !parsed->is_object()) {
    reply(answer(nullptr, false, parsed ? "a request is a JSON object" : parsed.error()));
    return;
  }
  const Json& request = *parsed;
  Json id = request.contains("id") ? request["id"] : Json(nullptr);
  std::string op = request.value("op", "");
  auto text_member = [&](const char* key) { return request.contains(key) && request[key].is_string() ? request[key].get<std::string>() : std::string(); };

  if (op == "invoke") {
    platform::CommandRequest call;
    call.name = text_member("command");
    call.payload = request.contains("args") ? request["args"] : Json::object();
    call.window_label = request.contains("window") ? text_member("window") : "main";
    auto shell = &shell_;
    handle_command_call(shell_, std::move(call), [shell, id, reply](bool ok, Json value) {
      // Asynchronous commands answer from a worker; the socket is served on the main thread.
      shell->run_on_main([reply, id, ok, value = std::move(value)]() mutable { reply(answer(id, ok, std::move(value))); });
    });
    return;
  }
  if (op == "eval") {
    platform::Window* window = shell_.window(request.contains("window") ? text_member("window") : "main");
    if (window == nullptr) {
      reply(answer(id, false, "no such window"));
      return;
    }
    window->evaluate_in_chrome(text_member("script"), [reply, id](Result<Json> result) {
      reply(result ? answer(id, true, std::move(*result)) : answer(id, false, result.error()));
    });
    return;
  }
  if (op == "eval_tab") {
    platform::ContentView* view = shell_.content_view(text_member("tab"));
    if (view == nullptr) {
      reply(answer(id, false, "unknown tab id: " + text_member("tab")));
      return;
    }
    view->evaluate(text_member("script"), [reply, id](Result<Json> result) {
      reply(result ? answer(id, true, std::move(*result)) : answer(id, false, result.error()));
    });
    return;
  }
  if (op == "events") {
    Json events = Json::array();
    {
      std::lock_guard guard(log_->lock);
      for (auto& event : log_->events) {
        events.push_back(Json{{"target", event.target}, {"event", event.event}, {"payload", event.payload}});
      }
      log_->events.clear();
    }
    reply(answer(id, true, std::move(events)));
    return;
  }
  if (op == "windows") {
    Json windows = Json::array();
    for (platform::Window* window : shell_.windows()) windows.push_back(window_facts(*window));
    reply(answer(id, true, std::move(windows)));
    return;
  }
  if (op == "quit") {
    reply(answer(id, true, nullptr));
    shell_.run_on_main([shell = &shell_] {
      std::vector<std::string> labels;
      for (platform::Window* window : shell->windows()) labels.push_back(window->label());
      for (const auto& label : labels) {
        if (platform::Window* window = shell->window(label)) window->close();
      }
    });
    return;
  }
  reply(answer(id, false, "unknown op: " + op));
}

}  // namespace qv::app
