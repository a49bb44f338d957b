// What a backend needs to run the application: the configured windows, how to serve the chrome, how
// to judge and deliver command calls, and the program's hooks.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/shell.h"
#include "platform/window.h"

namespace qv::platform {

struct ServedFile {
  int status = 200;
  std::string media_type;
  std::string body;
};

enum class CallJudgement { DropWrongKey, RefuseAcl, ShellOperation, Dispatch };

struct ApplicationConfig {
  std::string application_id;
  std::vector<WindowConfig> windows;  // created at start, before the setup hook runs
  std::string app_scheme;             // the custom scheme the chrome is served under
  std::string app_origin;             // scheme://host
  std::string content_security_policy;
  std::function<ServedFile(const std::string& path)> serve_file;
  // Judges one call from a chrome page: the key it carried, this run's key, the page's address, the
  // window's label and the name called.
  std::function<CallJudgement(const std::string& received_key, const std::string& expected_key,
                              const std::string& page_address, const std::string& window_label,
                              const std::string& name)>
      judge_call;
  std::function<std::string(const std::string& name)> refusal_text;   // "Command {} not allowed by ACL"
  std::function<std::string(const std::string& key)> wrong_key_line;  // the stderr line for a wrong key
  std::filesystem::path data_folder;                                  // the profile folder
  std::filesystem::path window_state_file;                            // ".window-state.json"
  std::optional<std::filesystem::path> automation_socket;             // test port, off unless set
};

struct ApplicationHooks {
  // Before the loop runs: the first managed state.
  std::function<void(Shell&)> place_initial_state;
  // Once, on the main thread, when the loop is ready and the configured windows exist (hidden).
  // An error ends the process with "Failed to setup app: {}".
  std::function<Status(Shell&)> setup;
  // Every call that passed the trust checks.
  std::function<void(Shell&, CommandRequest, CommandReply)> command;
  std::function<void(Shell&, RunEvent)> run_event;
  // One line of the automation socket; `reply` takes one answer line (may be called later).
  std::function<void(Shell&, const std::string& line, std::function<void(std::string)> reply)> automation_line;
};

}  // namespace qv::platform
