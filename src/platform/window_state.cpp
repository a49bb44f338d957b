/*
 * Loads window states from a JSON file into a map when constructed, answers lookups from that map,
 * and hands a full copy of it to the save scheduler at every change. The map has one lock and the
 * damage flag another, because the flag is used while a write runs, which works on its own copy of
 * the map.
 */
#include "platform/window_state.h"

#include "util/atomic_write.h"
#include "util/damaged_file.h"
#include "util/environment.h"
#include "util/json.h"
#include "util/text.h"

namespace qv::platform {

WindowStateFile::WindowStateFile(std::filesystem::path path) : path_(std::move(path)) {
  if (!path_exists(path_)) return;
  auto text = read_profile_file(path_);
  auto parsed = text && is_valid_utf8(*text) ? parse_json_strict(*text) : Result<Json>(error("unreadable"));
  if (!parsed || !parsed->is_object()) {
    damaged_ = true;
    return;
  }
  for (auto& [label, value] : parsed->items()) {
    if (!value.is_object()) continue;
    StoredWindowState state;
    auto width = read_u64(value.value("width", Json()));
    auto height = read_u64(value.value("height", Json()));
    // An entry with a missing, zero or oversized dimension is skipped alone; the others still
    // load. The upper bound also keeps the casts to int below lossless.
    if (!width || !height || *width == 0 || *height == 0 || *width > 100000 || *height > 100000) continue;
    state.width = static_cast<int>(*width);
    state.height = static_cast<int>(*height);
    Json maximized = value.value("maximized", Json(false));
    state.maximized = maximized.is_boolean() && maximized.get<bool>();
    Json chrome_height = value.value("chrome_height", Json());
    if (chrome_height.is_number() && chrome_height.get<double>() > 0.0 && chrome_height.get<double>() <= 10000.0) {
      state.chrome_height = chrome_height.get<double>();
    }
    states_[label] = state;
  }
}

std::optional<StoredWindowState> WindowStateFile::find(const std::string& label) const {
  std::lock_guard guard(lock_);
  auto found = states_.find(label);
  if (found == states_.end()) return std::nullopt;
  return found->second;
}

Status WindowStateFile::keep_damaged_aside() {
  std::lock_guard guard(damaged_lock_);
  if (!damaged_) return ok_status();
  // If moving the file fails, the flag stays set, so this write is given up and the next one tries
  // the move again.
  if (auto kept = keep_damaged_file_aside(path_); !kept) return kept;
  damaged_ = false;
  return ok_status();
}

void WindowStateFile::remember(const std::string& label, StoredWindowState state) {
  std::lock_guard guard(lock_);
  states_[label] = state;
  // The copy and its generation are taken under one lock, so two calls cannot pair a newer
  // generation with an older map.
  saves_.save(
      path_, next_write_generation(path_),
      [states = states_] {
        Json document = Json::object();
        for (const auto& [name, stored] : states) {
          document[name] = Json{{"width", stored.width}, {"height", stored.height}, {"maximized", stored.maximized}};
          if (stored.chrome_height > 0.0) document[name]["chrome_height"] = stored.chrome_height;
        }
        return to_pretty_text(document);
      },
      [this](const std::filesystem::path& target, std::string_view bytes, WriteGeneration generation) -> Status {
        if (auto kept = keep_damaged_aside(); !kept) return kept;
        return write_json_atomically(target, bytes, generation);
      });
}

}  // namespace qv::platform
