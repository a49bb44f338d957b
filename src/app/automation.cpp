/*
 * Takes one JSON request per line, finds its op by name in a table, runs it and replies with one
 * JSON line carrying the request's id. An op sees the request through references that last only as
 * long as the handling call, so an op that finishes later keeps a copy of the `Answer` part alone.
 * Emitted events gather in a log shared between the shell's observer and the "events" op, and both
 * take its lock.
 */
#include "app/automation.h"

#include <optional>
#include <string_view>

#include "app/dispatcher.h"
#include "app/exit_handler.h"
#include "util/text.h"

namespace qv::app {
namespace {

using Reply = std::function<void(std::string)>;

// The outcome picks the key that holds the payload: id 7 failing with "no menu is open" gives `id`
// 7, `ok` false and the text under `error`, while a success puts its result under `value`.
std::string answer(const Json& id, bool ok, Json value) {
  Json out = Json::object();
  out["id"] = id;
  out["ok"] = ok;
  out[ok ? "value" : "error"] = std::move(value);
  return to_compact_text(out);
}

Json window_facts(platform::Window& window) {
  auto size = window.inner_size();
  // Reading this state can fail; a failure is reported as not fullscreen instead of failing the
  // whole request.
  auto fullscreen = window.is_fullscreen();
  return Json{{"label", window.label()},
              {"visible", window.is_visible()},
              {"width", size.width},
              {"height", size.height},
              {"maximized", window.is_maximized()},
              {"fullscreen", fullscreen.ok() && *fullscreen},
              {"focused", window.is_focused()}};
}

// The answer a request owes, now or later (it outlives the request's members).
struct Answer {
  // Sent back as it came, or null if the request had none. Answers can come later than those of
  // newer requests, so the id is what pairs them up.
  Json id;
  Reply reply;

  void succeed(Json value) const { reply(answer(id, true, std::move(value))); }
  void fail(const std::string& text) const { reply(answer(id, false, text)); }
  void settle(Result<Json> result) const { result ? succeed(std::move(*result)) : fail(result.error()); }
};

// One request as an op sees it: its members, and the answer it owes.
struct OpRequest : Answer {
  platform::Shell& shell;
  const AppParts& parts;
  Automation::EventLog& log;
  // Points into the document that `handle_line` parsed on its own stack, so a callback that runs
  // later must not touch it.
  const Json& fields;

  // A member that must be text, or `fallback` when it is missing.
  Result<std::string> text(const char* key, std::optional<std::string> fallback = std::nullopt) const {
    // The fallback stands in for an absent key only. A key that is present, even with null, goes
    // through `read_string`, and a failure there names the key.
    auto found = fields.find(key);
    if (found == fields.end()) {
      if (fallback) return *fallback;
      return error(missing_field(key));
    }
    auto value = read_string(*found);
    if (!value) return error("`" + std::string(key) + "`: " + value.error());
    return value;
  }
};

void op_invoke(const OpRequest& request) {
  auto command = request.text("command");
  auto window = request.text("window", "main");
  // Both members are read before either is tested; if both are bad, the error for `command` is the
  // one reported.
  if (!command || !window) return request.fail(!command ? command.error() : window.error());
  platform::CommandRequest call;
  call.name = std::move(*command);
  // Without `args` the command gets an empty object, so its argument checks report a missing key
  // by name.
  call.payload = request.fields.contains("args") ? request.fields["args"] : Json::object();
  call.window_label = std::move(*window);
  // The callback below may run after the request is gone, so it captures the shell's pointer and
  // copies of the id and reply, never the request itself.
  auto* shell = &request.shell;
  handle_command_call(request.shell, request.parts, std::move(call),
                      [shell, id = request.id, reply = request.reply](bool ok, Json value) {
                        // Asynchronous commands answer from a worker; the socket is served on the main thread.
                        shell->run_on_main([reply, id, ok, value = std::move(value)]() mutable {
                          reply(answer(id, ok, std::move(value)));
                        });
                      });
}

void op_eval(const OpRequest& request) {
  auto label = request.text("window", "main");
  auto script = request.text("script");
  if (!label || !script) return request.fail(!label ? label.error() : script.error());
  platform::Window* window = request.shell.window(*label);
  if (window == nullptr) return request.fail("no such window");
  // `Answer(request)` slices off the id and the reply as a copy, which stays valid until the
  // script's result arrives; the request's references are left behind.
  window->evaluate_in_chrome(*script,
                             [later = Answer(request)](Result<Json> result) { later.settle(std::move(result)); });
}

// Unlike "eval", there is no default target: the tab must be named.
void op_eval_tab(const OpRequest& request) {
  auto tab = request.text("tab");
  auto script = request.text("script");
  if (!tab || !script) return request.fail(!tab ? tab.error() : script.error());
  platform::ContentView* view = request.shell.content_view(*tab);
  if (view == nullptr) return request.fail("unknown tab id: " + cut_for_quote(*tab));
  view->evaluate(*script, [later = Answer(request)](Result<Json> result) { later.settle(std::move(result)); });
}

void op_events(const OpRequest& request) {
  Json events = Json::array();
  {
    // Copying and clearing happen under one hold of the lock, so an event logged meanwhile lands
    // in the next answer and is neither lost nor sent twice. The reply is made after the lock is
    // released.
    std::lock_guard guard(request.log.lock);
    for (auto& event : request.log.events) {
      events.push_back(Json{{"target", event.target}, {"event", event.event}, {"payload", event.payload}});
    }
    request.log.events.clear();
  }
  request.succeed(std::move(events));
}

void op_windows(const OpRequest& request) {
  Json windows = Json::array();
  for (platform::Window* window : request.shell.windows()) windows.push_back(window_facts(*window));
  request.succeed(std::move(windows));
}

void op_main_loop_lateness(const OpRequest& request) {
  Json runs = Json::array();
  for (const auto& run : request.shell.take_main_loop_lateness()) {
    // Each run becomes a pair, with both figures divided by 1000: `at_us` 2500 and `late_us` 400
    // give [2.5, 0.4].
    runs.push_back(Json::array({static_cast<double>(run.at_us) / 1000.0, static_cast<double>(run.late_us) / 1000.0}));
  }
  request.succeed(std::move(runs));
}

// Arms the answer ahead of time, so a client sends this before it triggers the dialog. A missing
// or null `answer` stands for cancelling; a string is the chosen path.
void op_next_dialog(const OpRequest& request) {
  auto found = request.fields.find("answer");
  if (found == request.fields.end() || found->is_null()) {
    request.shell.arm_next_file_dialog(platform::FileDialogAnswer::cancelled());
  } else {
    auto path = read_string(*found);
    if (!path) return request.fail("`answer`: " + path.error());
    request.shell.arm_next_file_dialog(platform::FileDialogAnswer::chosen(std::move(*path)));
  }
  request.succeed(nullptr);
}

void op_menu(const OpRequest& request) {
  for (platform::Window* window : request.shell.windows()) {
    auto items = window->open_menu();
    // Only a window with no open menu is passed over; an open menu without items still answers,
    // with an empty list.
    if (!items) continue;
    Json listed = Json::array();
    for (const auto& item : *items) {
      listed.push_back(item.is_separator() ? Json{{"separator", true}}
                                           : Json{{"label", item.label}, {"enabled", true}});
    }
    return request.succeed(Json{{"items", std::move(listed)}});
  }
  request.succeed(nullptr);
}

// Looks for the first window with an open menu, in the same order as "menu", so the label is
// matched against the menu that op lists. If that window refuses the label, its error is the
// answer and no other window is tried.
void op_choose_menu_item(const OpRequest& request) {
  auto label = request.text("label");
  if (!label) return request.fail(label.error());
  for (platform::Window* window : request.shell.windows()) {
    if (!window->open_menu()) continue;
    auto chosen = window->choose_open_menu_item(*label);
    return chosen ? request.succeed(nullptr) : request.fail(chosen.error());
  }
  request.fail("no menu is open");
}

void op_crash_at_exit(const OpRequest& request) {
  arm_fault_at_exit_for_testing();
  request.succeed(nullptr);
}

void op_quit(const OpRequest& request) {
  // Answered before any window is asked to close, since closing them can end the program.
  request.succeed(nullptr);
  request.shell.run_on_main([shell = &request.shell] {
    // Closing a window can change the shell's list, so the labels are collected first and each
    // window is looked up afresh; one that has gone meanwhile is skipped.
    std::vector<std::string> labels;
    for (platform::Window* window : shell->windows()) labels.push_back(window->label());
    for (const auto& label : labels) {
      if (platform::Window* window = shell->window(label)) window->close();
    }
  });
}

struct Op {
  std::string_view name;
  // Returns nothing, so each path through a handler must settle the answer once, at once or from a
  // callback; otherwise the request gets no reply.
  void (*run)(const OpRequest&);
};

// The protocol's ops, as the design notes list them.
constexpr Op kOps[] = {
    {"invoke", op_invoke},
    {"eval", op_eval},
    {"eval_tab", op_eval_tab},
    {"events", op_events},
    {"windows", op_windows},
    {"main_loop_lateness", op_main_loop_lateness},
    {"next_dialog", op_next_dialog},
    {"menu", op_menu},
    {"choose_menu_item", op_choose_menu_item},
    {"crash_at_exit", op_crash_at_exit},
    {"quit", op_quit},
};

}  // namespace

Automation::Automation(platform::Shell& shell, std::shared_ptr<const AppParts> parts)
    : shell_(shell), parts_(std::move(parts)), log_(std::make_shared<EventLog>()) {
  // The observer holds its own share of the log, so it stays usable even if the shell outlives
  // this object.
  shell_.add_event_observer([log = log_](const platform::EmittedEvent& event) {
    std::lock_guard guard(log->lock);
    log->events.push_back(event);
  });
}

void Automation::handle_line(const std::string& line, std::function<void(std::string)> reply) {
  auto parsed = parse_json_strict(line);
  if (!parsed || !parsed->is_object()) {
    // No id can be read from such a line, so the answer carries null.
    reply(answer(nullptr, false, parsed ? "a request is a JSON object" : parsed.error()));
    return;
  }
  const Json& fields = *parsed;
  // `reply` is moved into the request here; from this point answers must go through `request`.
  OpRequest request{
      {fields.contains("id") ? fields["id"] : Json(nullptr), std::move(reply)}, shell_, *parts_, *log_, fields};
  auto op = request.text("op");
  if (!op) return request.fail(op.error());
  // Names must match exactly, case included.
  for (const Op& entry : kOps) {
    if (entry.name == *op) return entry.run(request);
  }
  request.fail("unknown op: " + cut_for_quote(*op));
}

}  // namespace qv::app
