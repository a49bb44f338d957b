/*
 * Answers which profile and storage a window uses by following identifiers from its registration
 * to a profile and a session. The lists are searched in order and joined only by those strings, so
 * a link can be missing; storage then falls back to ephemeral and records are not kept. Profiles
 * are added when a window first needs them, and a private one is dropped with its last window.
 */
#include "browser/window_manager.h"

#include <algorithm>

#include "util/text.h"

namespace qv::browser {

std::string window_label_for(std::uint64_t number) { return "window-" + std::to_string(number); }

ProfileId normal_profile_of(std::string_view session) { return std::string(session) + "-normal"; }

std::string_view window_kind_word(WindowKind kind) {
  switch (kind) {
    case WindowKind::Main: return "main";
    case WindowKind::Normal: return "normal";
    case WindowKind::Incognito: return "incognito";
    case WindowKind::Popup: return "popup";
    case WindowKind::Auxiliary: return "auxiliary";
  }
  // Reached only by a value outside the enum. Without a default label, compilers can warn when a
  // new kind is not handled above.
  return "normal";
}

std::string_view window_kind_name(WindowKind kind) {
  switch (kind) {
    case WindowKind::Main: return "Main";
    case WindowKind::Normal: return "Normal";
    case WindowKind::Incognito: return "Incognito";
    case WindowKind::Popup: return "Popup";
    case WindowKind::Auxiliary: return "Auxiliary";
  }
  return "Normal";
}

// Looks at the kind alone, unlike keeps_records: a Popup window with a normal profile answers
// false here and true there.
bool kind_keeps_session(WindowKind kind) { return kind == WindowKind::Main || kind == WindowKind::Normal; }

// The pointer leads into the vector, so it must not be used after `registered` changes; the same
// holds for the two searches below and their lists.
const RegisteredWindow* WindowManager::find_window(std::string_view label) const {
  for (const auto& window : registered) {
    if (window.label == label) return &window;
  }
  return nullptr;
}

const Session* WindowManager::find_session(std::string_view id) const {
  for (const auto& session : sessions) {
    if (session.id == id) return &session;
  }
  return nullptr;
}

const Profile* WindowManager::find_profile(std::string_view id) const {
  for (const auto& profile : profiles) {
    if (profile.id == id) return &profile;
  }
  return nullptr;
}

Result<ProfileId> WindowManager::resolve_profile(std::string_view session, const std::optional<ProfileId>& requested,
                                                 WindowKind kind) {
  if (sessions.empty()) return error("the window manager has no profile yet");
  if (find_session(session) == nullptr) return error("unknown session `" + cut_for_quote(session) + "`");
  if (requested) {
    if (find_profile(*requested) == nullptr) return error("unknown profile `" + cut_for_quote(*requested) + "`");
    return *requested;
  }
  const bool is_private = kind == WindowKind::Incognito;
  // The private profile has one fixed identifier for all sessions, whereas session "default" gets
  // "default-normal". The private entry therefore carries the session of whichever window first
  // needed it.
  ProfileId id = is_private ? ProfileId(kPrivateProfile) : normal_profile_of(session);
  if (find_profile(id) == nullptr) profiles.push_back(Profile{id, SessionId(session), is_private});
  return id;
}

void WindowManager::forget_window(std::string_view label) {
  auto found = std::find_if(registered.begin(), registered.end(),
                            [&](const RegisteredWindow& window) { return window.label == label; });
  if (found == registered.end()) return;
  // Copied before the erase, which invalidates `found`; the copy also serves the removal from
  // `profiles` below.
  ProfileId profile = found->profile;
  registered.erase(found);
  // Counted after the erase, so the window itself does not keep its profile alive. With two
  // windows on "private", forgetting the first keeps the profile and forgetting the second removes
  // it.
  bool still_used = std::any_of(registered.begin(), registered.end(),
                                [&](const RegisteredWindow& window) { return window.profile == profile; });
  const Profile* known = find_profile(profile);
  if (still_used || known == nullptr || !known->is_private) return;
  std::erase_if(profiles, [&](const Profile& candidate) { return candidate.id == profile; });
}

bool WindowManager::window_is_private(std::string_view label) const {
  const RegisteredWindow* window = find_window(label);
  // False here does not mean that records are kept: for an unknown label keeps_records answers
  // false as well.
  if (window == nullptr) return false;
  const Profile* profile = find_profile(window->profile);
  return profile != nullptr && profile->is_private;
}

bool WindowManager::keeps_records(std::string_view label) const {
  const RegisteredWindow* window = find_window(label);
  // The kind is tested besides the profile because resolve_profile lets a requested profile take
  // the place of the private one.
  if (window == nullptr || window->kind == WindowKind::Incognito) return false;
  const Profile* profile = find_profile(window->profile);
  return profile != nullptr && !profile->is_private;
}

platform::ContentStorage WindowManager::content_storage(std::string_view label) const {
  platform::ContentStorage ephemeral;
  const RegisteredWindow* window = find_window(label);
  if (window == nullptr) return ephemeral;
  const Profile* profile = find_profile(window->profile);
  if (profile == nullptr || profile->is_private) return ephemeral;
  // The folders follow the session of the window, not the one named in its profile.
  const Session* session = find_session(window->session);
  if (session == nullptr) return ephemeral;
  return platform::ContentStorage{false, session->folder, session->cache_folder};
}

}  // namespace qv::browser
