/*
 * Passes the site permission commands on to the permission context placed at start-up. Each call
 * also carries the calling window's label, so the permission side knows which window asked.
 * Commands that answer a prompt or change a permission receive the shell too, while those that
 * only read do without it.
 */
#include "app/handlers/handlers.h"
#include "permissions/permission_commands.h"

namespace qv::app::handlers {
namespace {

// The site permissions' pieces, placed together when the application starts.
permissions::PermissionContext& context(CommandCall& call) { return call.permissions(); }

}  // namespace

Result<Json> permission_prompts(CommandCall& call) {
  return permissions::permission_prompts(context(call), call.window_label());
}

// The id tells which prompt is answered; the label goes with it, as in permission_prompts, which
// lists them for the window.
Result<Json> answer_permission(CommandCall& call, std::uint64_t id, std::string answer) {
  return permissions::answer_permission(call.shell(), context(call), call.window_label(), id, answer);
}

Result<Json> site_permissions(CommandCall& call, std::string origin) {
  return permissions::site_permissions(context(call), call.window_label(), origin);
}

// Hands on the tab id as it is; finding the site is left to the permission side.
Result<Json> tab_site_permissions(CommandCall& call, std::string tab_id) {
  return permissions::tab_site_permissions(context(call), call.window_label(), tab_id);
}

Result<Json> set_site_permission(CommandCall& call, std::string origin, std::string kind, std::string state) {
  return permissions::set_site_permission(call.shell(), context(call), call.window_label(), origin, kind, state);
}

Result<Json> reset_site_permission(CommandCall& call, std::string origin, std::string kind) {
  return permissions::reset_site_permission(call.shell(), context(call), call.window_label(), origin, kind);
}

Result<Json> reset_site_permissions(CommandCall& call, std::string origin) {
  return permissions::reset_site_permissions(call.shell(), context(call), call.window_label(), origin);
}

// No origin is passed, but the window label still is.
Result<Json> reset_all_site_permissions(CommandCall& call) {
  return permissions::reset_all_site_permissions(call.shell(), context(call), call.window_label());
}

Result<Json> permission_sites(CommandCall& call) {
  return permissions::permission_sites(context(call), call.window_label());
}

}  // namespace qv::app::handlers
