#include "app/automation.h"

#include <cstdlib>

#include "app/dispatcher.h"
#include "util/text.h"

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
  return Json{{"label", window.label()},
              {"visible", window.is_visible()},
              {"width", size.width},
              {"height", size.height},
              {"maximized", window.is_maximized()},
              {"fullscreen", fullscreen.ok() && *fullscreen},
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
  // A member that must be text, or `fallback` when it is missing.
  auto text_member = [&](const char* key, std::optional<std::string> fallback = std::nullopt) -> Result<std::string> {
    auto found = request.find(key);
    if (found == request.end()) {
      if (fallback) return *fallback;
      return error(missing_field(key));
    }
    auto text = read_string(*found);
    if (!text) return error("`" + std::string(key) + "`: " + text.error());
    return text;
  };
  auto op = text_member("op");
  if (!op) {
    reply(answer(id, false, op.error()));
    return;
  }

  if (*op == "invoke") {
    auto command = text_member("command");
    auto window = text_member("window", "main");
    if (!command || !window) {
      reply(answer(id, false, !command ? command.error() : window.error()));
      return;
    }
    platform::CommandRequest call;
    call.name = std::move(*command);
    call.payload = request.contains("args") ? request["args"] : Json::object();
    call.window_label = std::move(*window);
    auto shell = &shell_;
    handle_command_call(shell_, std::move(call), [shell, id, reply](bool ok, Json value) {
      // Asynchronous commands answer from a worker; the socket is served on the main thread.
      shell->run_on_main(
          [reply, id, ok, value = std::move(value)]() mutable { reply(answer(id, ok, std::move(value))); });
    });
    return;
  }
  if (*op == "eval") {
    auto label = text_member("window", "main");
    auto script = text_member("script");
    if (!label || !script) {
      reply(answer(id, false, !label ? label.error() : script.error()));
      return;
    }
    platform::Window* window = shell_.window(*label);
    if (window == nullptr) {
      reply(answer(id, false, "no such window"));
      return;
    }
    window->evaluate_in_chrome(*script, [reply, id](Result<Json> result) {
      reply(result ? answer(id, true, std::move(*result)) : answer(id, false, result.error()));
    });
    return;
  }
  if (*op == "eval_tab") {
    auto tab = text_member("tab");
    auto script = text_member("script");
    if (!tab || !script) {
      reply(answer(id, false, !tab ? tab.error() : script.error()));
      return;
    }
    platform::ContentView* view = shell_.content_view(*tab);
    if (view == nullptr) {
      reply(answer(id, false, "unknown tab id: " + cut_for_quote(*tab)));
      return;
    }
    view->evaluate(*script, [reply, id](Result<Json> result) {
      reply(result ? answer(id, true, std::move(*result)) : answer(id, false, result.error()));
    });
    return;
  }
  if (*op == "events") {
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
  if (*op == "windows") {
    Json windows = Json::array();
    for (platform::Window* window : shell_.windows()) windows.push_back(window_facts(*window));
    reply(answer(id, true, std::move(windows)));
    return;
  }
  if (*op == "main_loop_lateness") {
    Json runs = Json::array();
    for (const auto& run : shell_.take_main_loop_lateness()) {
      runs.push_back(Json::array({static_cast<double>(run.at_us) / 1000.0, static_cast<double>(run.late_us) / 1000.0}));
    }
    reply(answer(id, true, std::move(runs)));
    return;
  }
  if (*op == "next_dialog") {
    auto found = request.find("answer");
    if (found == request.end() || found->is_null()) {
      shell_.arm_next_file_dialog(platform::FileDialogAnswer::cancelled());
    } else {
      auto path = read_string(*found);
      if (!path) {
        reply(answer(id, false, "`answer`: " + path.error()));
        return;
      }
      shell_.arm_next_file_dialog(platform::FileDialogAnswer::chosen(std::move(*path)));
    }
    reply(answer(id, true, nullptr));
    return;
  }
  if (*op == "menu") {
    for (platform::Window* window : shell_.windows()) {
      auto items = window->open_menu();
      if (!items) continue;
      Json listed = Json::array();
      for (const auto& item : *items) {
        listed.push_back(item.is_separator() ? Json{{"separator", true}}
                                             : Json{{"label", item.label}, {"enabled", true}});
      }
      reply(answer(id, true, Json{{"items", std::move(listed)}}));
      return;
    }
    reply(answer(id, true, nullptr));
    return;
  }
  if (*op == "choose_menu_item") {
    auto label = text_member("label");
    if (!label) {
      reply(answer(id, false, label.error()));
      return;
    }
    for (platform::Window* window : shell_.windows()) {
      if (!window->open_menu()) continue;
      auto chosen = window->choose_open_menu_item(*label);
      reply(chosen ? answer(id, true, nullptr) : answer(id, false, chosen.error()));
      return;
    }
    reply(answer(id, false, "no menu is open"));
    return;
  }
  if (*op == "crash_at_exit") {
    // For the tests of the test harness: the process dies of SIGSEGV during its teardown, after
    // every window has closed and the exit work has run, where a crash is easiest to miss. A real
    // fault, not a raised signal: the engine's handler, which sees every SIGSEGV first, drops one that
    // no instruction caused.
    std::atexit([] {
      volatile int* volatile nowhere = nullptr;
      *nowhere = 1;
    });
    reply(answer(id, true, nullptr));
    return;
  }
  if (*op == "quit") {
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
  reply(answer(id, false, "unknown op: " + cut_for_quote(*op)));
}

}  // namespace qv::app
