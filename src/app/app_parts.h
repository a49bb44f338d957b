// The program's long-lived pieces that the command handlers and the application's hooks work on. Each is owned by the
// shell's managed state and placed once at start-up; the app layer notes each here as it places it, and the dispatcher
// hands the set to every call, so that no handler looks a piece up by its type.
#pragma once

#include <string_view>

namespace qv::browser {
class BrowserState;
class TabPageHooks;
}  // namespace qv::browser
namespace qv::store {
class Store;
}
namespace qv::page {
class LiveDownloads;
}
namespace qv::permissions {
struct PermissionContext;
}
namespace qv::mirravel_id {
struct SignInServices;
}
namespace qv::update {
struct PolicyAccess;
class UpdateRuntime;
}  // namespace qv::update

namespace qv::app {

class LinkDelivery;
class ManagedRunState;
class RunStateHandle;

// Null until its piece is placed; a call that needs a piece not placed ends the process.
struct AppParts {
  browser::BrowserState* browser = nullptr;
  store::Store* store = nullptr;
  browser::TabPageHooks* page_hooks = nullptr;
  page::LiveDownloads* downloads = nullptr;
  permissions::PermissionContext* permissions = nullptr;
  mirravel_id::SignInServices* sign_in = nullptr;
  RunStateHandle* previous_run = nullptr;
  ManagedRunState* run_state = nullptr;
  LinkDelivery* links = nullptr;
  update::PolicyAccess* update_policy = nullptr;
  update::UpdateRuntime* update_runtime = nullptr;
};

[[noreturn]] void missing_part(std::string_view what);

// The piece, which start-up has placed: one that is missing is a broken invariant and ends the process
// with a line naming `what`.
template <class T>
T& placed(T* part, std::string_view what) {
  if (part == nullptr) missing_part(what);
  return *part;
}

}  // namespace qv::app
