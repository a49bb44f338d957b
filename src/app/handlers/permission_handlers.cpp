#include "app/handlers/handlers.h"
#include "permissions/permission_commands.h"

namespace qv::app::handlers {

Result<Json> permission_prompts(CommandCall& call) {
  return permissions::permission_prompts(call.shell(), call.window_label());
}

Result<Json> answer_permission(CommandCall& call) {
  return permissions::answer_permission(call.shell(), call.window_label(), call.u64("id"), call.text("answer"));
}

Result<Json> site_permissions(CommandCall& call) {
  return permissions::site_permissions(call.shell(), call.window_label(), call.text("origin"));
}

Result<Json> tab_site_permissions(CommandCall& call) {
  return permissions::tab_site_permissions(call.shell(), call.window_label(), call.text("tabId"));
}

Result<Json> set_site_permission(CommandCall& call) {
  return permissions::set_site_permission(call.shell(), call.window_label(), call.text("origin"), call.text("kind"),
                                          call.text("state"));
}

Result<Json> reset_site_permission(CommandCall& call) {
  return permissions::reset_site_permission(call.shell(), call.window_label(), call.text("origin"), call.text("kind"));
}

Result<Json> reset_site_permissions(CommandCall& call) {
  return permissions::reset_site_permissions(call.shell(), call.window_label(), call.text("origin"));
}

Result<Json> reset_all_site_permissions(CommandCall& call) {
  return permissions::reset_all_site_permissions(call.shell(), call.window_label());
}

Result<Json> permission_sites(CommandCall& call) {
  return permissions::permission_sites(call.shell(), call.window_label());
}

}  // namespace qv::app::handlers
