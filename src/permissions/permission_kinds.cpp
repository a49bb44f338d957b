/*
 * Maps permission kinds, states and engine support levels to text, and names back to kinds and
 * states. The tables are parallel: a position stands for the same kind in each, so they must
 * follow the enum's declaration order, and a new kind needs an entry in every kind table. Going
 * from kind to text indexes with the enumerator's value and no range check, while going from name
 * to kind scans the table and turns the matching position back into an enumerator. The views
 * returned point at string literals, so they stay valid for the whole run.
 */
#include "permissions/permission_kinds.h"

#include <array>

namespace qv::permissions {
namespace {

// These names are also the keys in the saved permissions file. A file holding a name missing from
// this table fails to parse as a whole, so renaming an entry costs users their stored decisions.
constexpr std::array<std::string_view, 14> kKindNames = {
    "camera",          "microphone", "geolocation", "notifications",     "clipboard_read",  "local_fonts",
    "other_sensors",   "midi",       "autoplay",    "window_management", "file_read_write", "automatic_downloads",
    "durable_storage", "unknown",
};

constexpr std::array<std::string_view, 14> kVariants = {
    "Camera", "Microphone", "Geolocation",      "Notifications", "ClipboardRead",      "LocalFonts",     "OtherSensors",
    "Midi",   "Autoplay",   "WindowManagement", "FileReadWrite", "AutomaticDownloads", "DurableStorage", "Unknown",
};

constexpr std::array<std::string_view, 14> kPhrases = {
    "use your camera",
    "use your microphone",
    "know your location",
    "send you notifications",
    "see text you have copied",
    "see the fonts on your computer",
    "use your device's motion sensors",
    "use your MIDI devices",
    "play media automatically",
    "place windows on your screens",
    "read and write files you choose",
    "download multiple files",
    "keep its data on this device",
    "use an unrecognised capability",
};

constexpr std::array<std::string_view, 14> kLabels = {
    "Camera",
    "Microphone",
    "Location",
    "Notifications",
    "Clipboard",
    "Local fonts",
    "Motion sensors",
    "MIDI devices",
    "Autoplay",
    "Window placement",
    "Files",
    "Multiple downloads",
    "Persistent storage",
    "",
};

// Same order as PermissionState: Ask is 0, Allow 1, Block 2.
constexpr std::array<std::string_view, 3> kStateNames = {"ask", "allow", "block"};

}  // namespace

std::string_view permission_kind_name(PermissionKind kind) { return kKindNames[static_cast<std::size_t>(kind)]; }

std::optional<PermissionKind> permission_kind_from_name(std::string_view name) {
  // The match is exact and case-sensitive: "clipboard_read" is found at position 4 and becomes
  // ClipboardRead, while "Camera" gives none.
  for (std::size_t i = 0; i < kKindNames.size(); ++i) {
    if (kKindNames[i] == name) return static_cast<PermissionKind>(i);
  }
  return std::nullopt;
}

PermissionKind permission_kind_at(std::size_t value) { return static_cast<PermissionKind>(value); }

PermissionState default_state(PermissionKind kind) {
  return kind == PermissionKind::Autoplay ? PermissionState::Allow : PermissionState::Ask;
}

std::string_view permission_kind_variant(PermissionKind kind) { return kVariants[static_cast<std::size_t>(kind)]; }
std::string_view permission_phrase(PermissionKind kind) { return kPhrases[static_cast<std::size_t>(kind)]; }
std::string_view permission_kind_label(PermissionKind kind) { return kLabels[static_cast<std::size_t>(kind)]; }

std::string_view permission_state_name(PermissionState state) { return kStateNames[static_cast<std::size_t>(state)]; }

std::optional<PermissionState> permission_state_from_name(std::string_view name) {
  for (std::size_t i = 0; i < kStateNames.size(); ++i) {
    if (kStateNames[i] == name) return static_cast<PermissionState>(i);
  }
  return std::nullopt;
}

std::string_view engine_support_name(EngineSupport support) {
  switch (support) {
    case EngineSupport::OriginAware: return "OriginAware";
    case EngineSupport::KindOnly: return "KindOnly";
    default: return "NoHook";
  }
}

}  // namespace qv::permissions
