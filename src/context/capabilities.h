// Which calls from a web view reach the program, and which shell operations the chrome may use.
//
// Trust is bound to the web view: only chrome web views have the invoke channel at all. Each call
// then carries the per-run invoke key and the calling page's origin; the page must be of the
// application's own origin, in a window whose label the access list names.
#pragma once

#include <string>
#include <string_view>

namespace qv::context {

// The prefix that marks the shell's own operations; program commands never carry it.
inline constexpr std::string_view kShellOperationPrefix = "shell:";

// The shell operations granted to chrome pages: the ones the chrome uses.
inline constexpr std::string_view kGrantedShellOperations[] = {
    "shell:event|listen",        "shell:event|unlisten",  "shell:window|start_dragging", "shell:window|toggle_maximize",
    "shell:window|is_maximized", "shell:window|minimize", "shell:window|close",
};

struct IncomingCall {
  std::string_view invoke_key;    // as the page sent it
  std::string_view page_address;  // the calling web view's current address
  std::string_view window_label;
  std::string_view name;  // command or shell operation, as sent
};

enum class CallVerdict {
  DropWrongKey,    // no answer; one stderr line naming the received key
  RefuseAcl,       // answered "Command {} not allowed by ACL"
  ShellOperation,  // a granted shell operation: the backend performs it
  Dispatch,        // a program command: goes to dispatch_command
};

CallVerdict judge_call(const IncomingCall& call, std::string_view expected_key);

// Whether the address is a page of the application's own origin ("quorvane-app://localhost/...").
bool is_app_origin_address(std::string_view address);
// Whether the access list names this window label: "main", "setup" or "window-*".
bool is_trusted_window_label(std::string_view label);

std::string not_allowed_by_acl(std::string_view name);
std::string wrong_key_line(std::string_view received_key);

// Compares two texts in time that depends only on their lengths.
bool equal_in_constant_time(std::string_view a, std::string_view b);

}  // namespace qv::context
