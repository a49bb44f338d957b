#include "app/setup.h"

#include <memory>

#include "app/first_run_window.h"
#include "app/run_record.h"
#include "app/second_launch.h"
#include "app/update_binding.h"
#include "browser/browser_state.h"
#include "browser/permission_tabs.h"
#include "browser/restore.h"
#include "browser/windows.h"
#include "context/data_folder.h"
#include "context/identity.h"
#include "mirravel_id/auth_callback.h"
#include "mirravel_id/sign_in_services.h"
#include "page/download_ticker.h"
#include "page/downloads.h"
#include "page/menu_events.h"
#include "page/page_hooks.h"
#include "permissions/permission_context.h"
#include "platform/link_scheme.h"
#include "store/settings.h"
#include "store/store.h"
#include "update/update_check.h"
#include "update/update_runtime.h"
#include "util/environment.h"
#include "util/log.h"
#include "util/text.h"
#include "util/time.h"

namespace qv::app {
namespace {

// Reads the previous run's record, rewrites it as this run's unclean one, and answers what it said.
PreviousRun record_run_start(const std::filesystem::path& run_file) {
  RunFileReading reading = read_run_file(run_file);
  if (std::holds_alternative<UnreadableRecord>(reading)) log_line(kUnreadableRunRecordLine);
  PreviousRun previous = previous_run_from(reading);
  // The one record written on this thread during the run: it must be on disk before anything else
  // can happen, so that a crash from here on is reported by the next start.
  if (keep_unreadable_run_file_aside(run_file, reading)) {
    write_run_file(run_file, RunFile{RunOutcome::Unclean, previous.version, std::string(context::kVersion)});
  }
  return previous;
}

// Every link of the program's scheme, of this start and of later ones, goes to the sign-in callback.
void route_links_to_sign_in(platform::Shell& shell, LinkDelivery& delivery, mirravel_id::SignInServices& services) {
  delivery.subscribe([&shell, &services](const std::vector<std::string>& links) {
    for (const auto& link : links) mirravel_id::handle_auth_callback(shell, services, link);
  });
  for (const auto& link : delivery.current_links()) mirravel_id::handle_auth_callback(shell, services, link);
}

void register_scheme(const SetupPaths& paths) {
  platform::LinkSchemeRegistration registration{std::string(context::kLinkScheme),
                                                std::string(context::kApplicationIdentifier),
                                                std::string(context::kProductName),
                                                paths.executable,
                                                paths.data_home,
                                                paths.config_home};
  if (auto registered = platform::register_link_scheme(registration); !registered) {
    log_line("[MIRRAVEL-ID] could not register app callback scheme: " + registered.error());
  }
}

// Fixed facts of this build, with this platform's honest values.
void log_start_up_facts() {
  log_line("[PERMISSION] engine support: " +
           std::string(permissions::engine_support_name(permissions::kEngineSupport)) + " (this platform)");
  log_line("[USER-AGENT] content webviews present: the engine's own string");
  log_line("[PASSKEY] support: none on this platform (WebKitGTK offers no passkey support)");
}

// A start that restores the session does not wait for the chrome: the saved tabs open and load in
// "main" while the chrome loads (its ready report then answers what this restore did).
void restore_first_window_early(const browser::BrowserParts& parts) {
  if (!store::store_bui_complete(parts.store) || store::store_startup(parts.store) != store::StartupBehaviour::Restore)
    return;
  browser::begin_early_restore(parts, "main");
}

void start_daily_update_check(const update::UpdateParts& parts, store::Store& store) {
  if (parts.runtime.automatic_check_claimed.exchange(true)) return;
  update::UpdatePolicy policy = store::store_update_policy(store);
  if (update::automatic_check_due(policy.auto_check, policy.last_checked, now_ms())) update::spawn_update_check(parts);
}

}  // namespace

SetupPaths setup_paths_from_environment() {
  SetupPaths paths;
  paths.data_folder = context::data_dir();
  paths.data_home = data_home().value_or(std::filesystem::path());
  paths.config_home = config_home().value_or(std::filesystem::path());
  paths.executable = platform::current_executable();
  return paths;
}

Status setup_app(platform::Shell& shell, AppParts& parts) {
  return setup_app_in(shell, setup_paths_from_environment(), parts);
}

Status setup_app_in(platform::Shell& shell, const SetupPaths& paths, AppParts& parts) {
  // Before any link is handed on: the callback needs the sign-in's services.
  if (parts.sign_in == nullptr) {
    auto services = mirravel_id::system_sign_in_services();
    parts.sign_in = services.get();
    shell.manage(std::move(services));
  }
  route_links_to_sign_in(shell, placed(parts.links, "the link delivery"), *parts.sign_in);
  if (!paths.data_home.empty() && !paths.config_home.empty()) {
    register_scheme(paths);
  } else {
    log_line("[MIRRAVEL-ID] could not register app callback scheme: no home folder is known");
  }

  const std::filesystem::path& data_folder = paths.data_folder;
  auto& browser_state = placed(parts.browser, "the browser state");
  std::shared_ptr<store::Store> store = store::load_store(data_folder);
  parts.store = store.get();
  shell.manage(store);
  parts.downloads = &page::install_live_downloads(shell, *store, browser_state);

  const std::filesystem::path run_file = data_folder / "run.json";
  PreviousRun previous = record_run_start(run_file);
  complete_pending_update(*store, data_folder, paths.executable);

  auto previous_run = std::make_shared<RunStateHandle>();
  previous_run->fill(previous);
  parts.previous_run = previous_run.get();
  shell.manage(std::move(previous_run));
  log_line("[RUN] previous run: " + std::string(run_outcome_name(previous.outcome)) + " (version " +
           cut_for_quote(previous.version.value_or("unknown")) + ")");
  auto run_state =
      std::make_shared<ManagedRunState>(RunState{run_file, std::string(context::kVersion), previous.version});
  parts.run_state = run_state.get();
  shell.manage(std::move(run_state));
  auto update_policy = std::make_shared<update::PolicyAccess>(make_policy_access(*store));
  parts.update_policy = update_policy.get();
  shell.manage(std::move(update_policy));
  auto update_runtime = std::make_shared<update::UpdateRuntime>();
  parts.update_runtime = update_runtime.get();
  shell.manage(update_runtime);

  parts.permissions = &permissions::place_site_permissions(shell, permissions::load_site_permissions(data_folder),
                                                           browser::place_permission_tabs(shell, browser_state));
  // Every tab's view reports to the page hooks: placed before the first one is built; native menus
  // are shown only once the program is up.
  auto page_hooks = std::make_shared<page::PageHooks>(shell, page::PageHookParts{browser_state, *store,
                                                                                 parts.permissions, parts.sign_in});
  parts.page_hooks = page_hooks.get();
  shell.manage<browser::TabPageHooks>(std::move(page_hooks));
  const browser::BrowserParts browser_parts{shell, browser_state, *store, parts.page_hooks, parts.permissions};
  page::install_menu_event_handler(browser_parts);

  log_start_up_facts();
  platform::Window* main_window = shell.window("main");
  if (main_window == nullptr) fatal("main window must exist");
  if (store::store_bui_complete(*store)) {
    if (auto shown = main_window->show(); !shown) return shown;
  } else {
    if (auto built = build_first_run_window(shell, *store); !built) return built;
  }

  browser::register_main_window(browser_state, data_folder);

  start_daily_update_check(update::UpdateParts{shell, *parts.update_policy, *update_runtime}, *store);
  page::start_download_ticker(shell);
  browser::attach_window_event_handler(browser_parts.window_parts(), "main");
  restore_first_window_early(browser_parts);
  return ok_status();
}

}  // namespace qv::app
