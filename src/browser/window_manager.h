// Which native windows are browser windows, and the session and profile each one uses.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/content_view.h"
#include "util/result.h"

namespace qv::browser {

using SessionId = std::string;
using ProfileId = std::string;

inline constexpr std::string_view kMainWindowLabel = "main";
inline constexpr std::string_view kSetupWindowLabel = "setup";  // the first-run window: never registered
inline constexpr std::string_view kDefaultSession = "default";
inline constexpr std::string_view kPrivateProfile = "private";

// "window-{}" with the window number.
std::string window_label_for(std::uint64_t number);
// "{}-normal" with the session identifier: the normal profile of a session.
ProfileId normal_profile_of(std::string_view session);

enum class WindowKind : std::uint8_t { Main = 0, Normal = 1, Incognito = 2, Popup = 3, Auxiliary = 4 };

// The word window_info answers: "main", "normal", "incognito", "popup", "auxiliary".
std::string_view window_kind_word(WindowKind kind);
// The variant name log lines use: "Main", "Normal", "Incognito", "Popup", "Auxiliary".
std::string_view window_kind_name(WindowKind kind);
// Main and Normal windows keep a session; every kind from Incognito up is treated as private by the
// session file and the open-tabs list.
bool kind_keeps_session(WindowKind kind);

struct Session {
  SessionId id;
  std::filesystem::path folder;        // engine data: <data folder>/profiles/<session>
  std::filesystem::path cache_folder;  // engine cache: <cache home>/<application id>/<session>
};

struct Profile {
  ProfileId id;
  SessionId session;
  bool is_private = false;
};

struct WindowOpener {
  std::string label;
  std::uint64_t number = 0;
  bool operator==(const WindowOpener&) const = default;
};

struct RegisteredWindow {
  SessionId session;
  ProfileId profile;
  std::string label;
  std::optional<WindowOpener> opener;
  std::uint64_t number = 0;
  bool minimal_chrome = false;  // reduced chrome; takes no new tabs
  WindowKind kind = WindowKind::Normal;
};

// The window manager section of BrowserState. Methods work on the value the caller holds under the
// section's lock.
struct WindowManager {
  std::optional<std::filesystem::path> data_folder;  // set when "main" is registered
  std::vector<RegisteredWindow> registered;          // in registration order
  std::vector<Session> sessions;
  std::vector<Profile> profiles;
  std::uint64_t window_counter = 0;

  const RegisteredWindow* find_window(std::string_view label) const;
  const Session* find_session(std::string_view id) const;
  const Profile* find_profile(std::string_view id) const;

  // The profile a new window of `kind` in `session` uses: `requested` when given (it must exist), else
  // "private" for an Incognito window and the session's normal profile otherwise, either created here
  // when missing. Failures, in this order of checking: "the window manager has no profile yet",
  // "unknown session `{}`", "unknown profile `{}`".
  Result<ProfileId> resolve_profile(std::string_view session, const std::optional<ProfileId>& requested,
                                    WindowKind kind);

  // Removes the first registration of `label`; a private profile no remaining window uses goes with it.
  void forget_window(std::string_view label);

  // Whether the registered window `label` uses a private profile; false for an unknown label.
  bool window_is_private(std::string_view label) const;
  // Whether visits, downloads and closed tabs of the window are recorded: registered, not Incognito,
  // and a known profile that is not private.
  bool keeps_records(std::string_view label) const;
  // Where the content web views of the window's tabs keep their engine data: the session's folders for
  // a registered window with a known, normal profile and a known session; ephemeral for everything
  // else, so a tab whose window cannot be placed never writes to disk.
  platform::ContentStorage content_storage(std::string_view label) const;
};

}  // namespace qv::browser
