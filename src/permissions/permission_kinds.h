// The permission kinds a page can ask for, the answers a site can have, and how far the engine's
// permission hook reaches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace qv::permissions {

enum class PermissionKind : std::uint8_t {
  Camera,
  Microphone,
  Geolocation,
  Notifications,
  ClipboardRead,
  LocalFonts,
  OtherSensors,
  Midi,
  Autoplay,
  WindowManagement,
  FileReadWrite,
  AutomaticDownloads,
  DurableStorage,
  Unknown,
};

enum class PermissionState : std::uint8_t { Ask, Allow, Block };

enum class EngineSupport : std::uint8_t { OriginAware = 0, KindOnly = 1, NoHook = 2 };

// This build's reach: WebKitGTK's permission requests name the kind and come from a web view, but do
// not name the requesting frame's origin, so decisions are made per kind for the page's own origin.
inline constexpr EngineSupport kEngineSupport = EngineSupport::KindOnly;

// JSON names: "camera", "microphone", ..., "unknown"; "ask", "allow", "block".
std::string_view permission_kind_name(PermissionKind kind);
std::optional<PermissionKind> permission_kind_from_name(std::string_view name);
std::string_view permission_state_name(PermissionState state);
std::optional<PermissionState> permission_state_from_name(std::string_view name);
// Every kind in value order, `Unknown` last.
inline constexpr std::size_t kPermissionKindCount = 14;
PermissionKind permission_kind_at(std::size_t value);

// The decision a kind has when nothing is stored: allow for `Autoplay`, ask for every other kind.
PermissionState default_state(PermissionKind kind);
// The enumerator's own word, as the decision log line prints it ("Camera", "ClipboardRead", ...).
std::string_view permission_kind_variant(PermissionKind kind);
// What a prompt says the site wants to do ("use your camera", ...).
std::string_view permission_phrase(PermissionKind kind);
// The kind's display label ("Camera", "Location", ...); empty for `Unknown`, which never gets a row.
std::string_view permission_kind_label(PermissionKind kind);

// "OriginAware", "KindOnly", "NoHook", for log lines.
std::string_view engine_support_name(EngineSupport support);

}  // namespace qv::permissions
