/*
 * Carries a browser window from registration to destruction, with the window manager's state as
 * the record of which windows are known. open_browser_window takes a profile and a number from
 * that state, stages tabs under the label made from the number, then creates, registers and wires
 * the native window on the main thread. From there attach_window_event_handler passes events to
 * on_window_event, where destruction clears the window's state and its tab views.
 * register_main_window does the bookkeeping only: it creates no native window and attaches no
 * handler.
 */
#include "browser/windows.h"

#include <algorithm>

#include "browser/layout.h"
#include "browser/main_thread.h"
#include "browser/session.h"
#include "context/identity.h"
#include "permissions/permission_requests.h"
#include "util/environment.h"
#include "util/log.h"

namespace qv::browser {

std::filesystem::path default_cache_root(const std::filesystem::path& data_folder) {
  if (auto home = cache_home()) return *home / context::kApplicationIdentifier;
  return data_folder / "cache";
}

// Can run again without adding a second session, profile or window, because each is looked up
// before it is added. The data folder is different: every call overwrites it.
ProfileId register_main_window(BrowserState& state, const MainWindowFolders& folders) {
  return state.window_manager.with([&](WindowManager& manager) {
    manager.data_folder = folders.data_folder;
    const SessionId session(kDefaultSession);
    if (manager.find_session(session) == nullptr) {
      manager.sessions.push_back(
          Session{session, folders.data_folder / "profiles" / session, folders.cache_root / session});
    }
    const ProfileId profile = normal_profile_of(session);
    if (manager.find_profile(profile) == nullptr) manager.profiles.push_back(Profile{profile, session, false});
    // A main window that is already registered keeps its profile and number, and the counter does
    // not move.
    if (const RegisteredWindow* main = manager.find_window(kMainWindowLabel)) return main->profile;
    // A counter of 0 gives number 1 and leaves 2; a counter of 7 gives 7 and leaves 8.
    std::uint64_t number = std::max<std::uint64_t>(manager.window_counter, 1);
    manager.window_counter = number + 1;
    manager.registered.push_back(RegisteredWindow{session, profile, std::string(kMainWindowLabel), std::nullopt, number,
                                                  false, WindowKind::Main});
    return profile;
  });
}

void register_main_window(BrowserState& state, const std::filesystem::path& data_folder) {
  register_main_window(state, MainWindowFolders{data_folder, default_cache_root(data_folder)});
  // The line names the kind and the session's name, as it always has.
  log_line("[WINDOW] main window registered: kind=" + std::string(window_kind_name(WindowKind::Main)) +
           " profile=" + std::string(kDefaultSession));
}

Result<std::string> open_browser_window(const WindowParts& parts, const OpenWindowRequest& request,
                                        std::vector<RestorableTab> tabs) {
  platform::Shell& shell = parts.shell;
  auto& state = parts.state;
  struct Numbered {
    ProfileId profile;
    std::uint64_t number;
    bool is_private;
  };
  auto numbered = state.window_manager.with([&](WindowManager& manager) -> Result<Numbered> {
    auto profile = manager.resolve_profile(request.session, request.profile, request.kind);
    // Leaves before the counter moves, so a request whose profile cannot be resolved uses up no
    // number.
    if (!profile) return error(profile.error());
    const Profile* found = manager.find_profile(*profile);
    // The counter is raised in the same locked step as the profile lookup, so two threads opening
    // windows at once get different numbers, and with them different labels. A profile that is not
    // found counts as private, which keeps the window's state from being remembered below.
    return Numbered{*profile, ++manager.window_counter, found == nullptr || found->is_private};
  });
  if (!numbered) return error(numbered.error());
  const std::string label = window_label_for(numbered->number);

  // Staged before the native window exists, so the new chrome finds its tabs however early it asks
  // for them.
  if (!tabs.empty()) stage_window_tabs(state, label, std::move(tabs));

  if (state.configured_windows().empty()) return error("no window configured");
  // Only this copy is changed; the configured entry stays the template for the next window.
  platform::WindowConfig config = state.configured_windows().front();
  config.label = label;
  config.visible = true;
  config.remember_state = !numbered->is_private;
  if (request.size) {
    config.width = request.size->width;
    config.height = request.size->height;
    // The minimum is lowered to the requested size, or it would forbid a small popup. Against a
    // minimum of 1100x720, a request for 400x300 gets the minimum 400x300, while one for 1600x900
    // keeps 1100x720.
    config.min_width = std::min(config.min_width, config.width);
    config.min_height = std::min(config.min_height, config.height);
  }
  config.position = request.position;

  RegisteredWindow registration{request.session,  numbered->profile,      label,       request.opener,
                                numbered->number, request.minimal_chrome, request.kind};
  // Capturing parts, shell and state by reference relies on this call waiting for the job; a job
  // that was not waited for would need its own copies.
  auto opened = run_on_main_and_wait(shell, [&parts, &shell, &state, config, registration]() -> Result<std::string> {
    auto created = shell.create_window(config);
    if (!created) return error(created.error());
    // Registered before this main-thread step ends, so no call from the new chrome finds it unknown.
    state.window_manager.with([&](WindowManager& manager) { manager.registered.push_back(registration); });
    // Has to follow the creation, because the handler finds the window by looking its label up in
    // the shell.
    attach_window_event_handler(parts, config.label);
    (*created)->focus();
    return config.label;
  });
  if (!opened) return error("window unavailable");
  return *opened;
}

Result<std::string> create_window(const WindowParts& parts) {
  return open_browser_window(parts, OpenWindowRequest{.kind = WindowKind::Normal});
}

Result<std::string> create_private_window(const WindowParts& parts) {
  return open_browser_window(parts, OpenWindowRequest{.kind = WindowKind::Incognito});
}

Json window_info(BrowserState& state, std::string_view window_label) {
  struct Info {
    WindowKind kind = WindowKind::Normal;
    bool minimal_chrome = false;
    bool is_private = false;
  };
  // The three values are read in one locked step, so they describe the same moment; the JSON is
  // built after the lock is released.
  Info info = state.window_manager.with([&](const WindowManager& manager) {
    Info found;
    if (const RegisteredWindow* window = manager.find_window(window_label)) {
      found.kind = window->kind;
      found.minimal_chrome = window->minimal_chrome;
      found.is_private = manager.window_is_private(window_label);
    }
    return found;
  });
  Json answer = Json::object();
  answer["kind"] = std::string(window_kind_word(info.kind));
  answer["chrome"] = info.minimal_chrome ? "minimal" : "full";
  answer["isPrivate"] = info.is_private;
  answer["platform"] = "linux";
  return answer;
}

void attach_window_event_handler(const WindowParts& parts, std::string_view window_label) {
  platform::Window* window = parts.shell.window(window_label);
  if (window == nullptr) return;
  // The listener outlives this call, so it holds its own copies of the parts and the label; a
  // captured string_view could dangle.
  window->add_event_listener([parts, label = std::string(window_label)](const platform::WindowEvent& event) {
    on_window_event(parts, label, event);
  });
}

void on_window_event(const WindowParts& parts, std::string_view window_label, const platform::WindowEvent& event) {
  platform::Shell& shell = parts.shell;
  switch (event.kind) {
    case platform::WindowEventKind::Resized: relayout_window(shell, parts.state, window_label); return;
    case platform::WindowEventKind::Destroyed: {
      // The shell keeps tab web views apart from their window; left alone they would live on (with
      // their web processes, and their sound) after the window has gone.
      for (const auto& label : forget_window(parts.state, window_label)) {
        shell.destroy_content_view(label);
        // A request still open for this tab would otherwise wait on a view that no longer exists.
        permissions::deny_pending_permissions(shell, parts.permissions, label);
      }
      // Comes after forget_window, so the session is saved from the state without this window's
      // entry, and once for the window instead of once for each tab.
      save_session(parts.state);
      return;
    }
    // These need no work. They are listed in place of a default label so that a compiler with
    // switch warnings can point out an event kind added later.
    case platform::WindowEventKind::Focused:
    case platform::WindowEventKind::Blurred:
    case platform::WindowEventKind::CloseRequested: return;
  }
}

}  // namespace qv::browser
