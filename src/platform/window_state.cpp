#include "platform/window_state.h"

#include "util/atomic_write.h"
#include "util/environment.h"
#include "util/json.h"

namespace qv::platform {

WindowStateFile::WindowStateFile(std::filesystem::path path) : path_(std::move(path)) {
  auto text = read_file(path_);
  if (!text) return;
  auto parsed = parse_json_strict(*text);
  if (!parsed || !parsed->is_object()) return;
  for (auto& [label, value] : parsed->items()) {
    if (!value.is_object()) continue;
    StoredWindowState state;
    auto width = read_u64(value.value("width", Json()));
    auto height = read_u64(value.value("height", Json()));
    if (!width || !height || *width == 0 || *height == 0 || *width > 100000 || *height > 100000) continue;
    state.width = static_cast<int>(*width);
    state.height = static_cast<int>(*height);
    state.maximized = value.value("maximized", Json(false)).is_boolean() && value["maximized"].get<bool>();
    states_[label] = state;
  }
}

std::optional<StoredWindowState> WindowStateFile::find(const std::string& label) const {
  std::lock_guard guard(lock_);
  auto found = states_.find(label);
  if (found == states_.end()) return std::nullopt;
  return found->second;
}

void WindowStateFile::remember(const std::string& label, StoredWindowState state) {
  std::lock_guard guard(lock_);
  states_[label] = state;
  Json document = Json::object();
  for (const auto& [name, stored] : states_) {
    document[name] = Json{{"width", stored.width}, {"height", stored.height}, {"maximized", stored.maximized}};
  }
  (void)write_json_atomically(path_, to_pretty_text(document));
}

}  // namespace qv::platform
