/*
 * Decides what happens to a call from a web view. judge_call checks the key first, then the page
 * address and window label, and only then the name, so each later test sees only calls that passed
 * the earlier ones; the two text functions word the outcomes that stop a call.
 */
#include "context/capabilities.h"

#include <algorithm>

#include "context/identity.h"
#include "util/text.h"

namespace qv::context {

bool equal_in_constant_time(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char difference = 0;
  // Differences are gathered over all bytes with no early exit, so the time does not show where
  // the first mismatch is.
  for (std::size_t i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  return difference == 0;
}

bool is_app_origin_address(std::string_view address) {
  // The origin followed by the path's slash: "quorvane-app://localhost.evil/" must not pass.
  return address.size() > kAppOrigin.size() && address.starts_with(kAppOrigin) && address[kAppOrigin.size()] == '/';
}

bool is_trusted_window_label(std::string_view label) {
  return label == "main" || label == "setup" || label.starts_with("window-");
}

std::string not_allowed_by_acl(std::string_view name) {
  return "Command " + cut_for_quote(name) + " not allowed by ACL";
}

std::string wrong_key_line(std::string_view received_key) {
  return "quorvane: a command call with the wrong invoke key was dropped (key: " + cut_for_quote(received_key) + ")";
}

CallVerdict judge_call(const IncomingCall& call, std::string_view expected_key) {
  if (!equal_in_constant_time(call.invoke_key, expected_key)) return CallVerdict::DropWrongKey;
  if (!is_app_origin_address(call.page_address) || !is_trusted_window_label(call.window_label)) {
    return CallVerdict::RefuseAcl;
  }
  if (call.name.starts_with(kShellOperationPrefix)) {
    // The whole name must match a listed operation; sharing the prefix is not enough, so
    // "shell:window|maximize" is refused.
    auto granted = std::find(std::begin(kGrantedShellOperations), std::end(kGrantedShellOperations), call.name);
    return granted == std::end(kGrantedShellOperations) ? CallVerdict::RefuseAcl : CallVerdict::ShellOperation;
  }
  return CallVerdict::Dispatch;
}

}  // namespace qv::context
