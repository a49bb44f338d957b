/*
 * Loads, holds, changes and saves the permission decisions of each origin. At start the file is
 * parsed into a nested map that a store then owns; lookups fall back to the kind's default when
 * the map has no entry. Changes edit the map under lock_ and call save only after releasing it,
 * because save takes the same non-recursive mutex. Saving copies the map and hands the copy to the
 * scheduler, which renders and writes it without holding lock_.
 */
#include "permissions/site_permissions.h"

#include <array>

#include "util/atomic_write.h"
#include "util/damaged_file.h"
#include "util/environment.h"
#include "util/log.h"
#include "util/text.h"

namespace qv::permissions {
namespace {

// These kinds get a row for every origin, even with nothing stored, in this order. A kind left
// out, such as LocalFonts, shows up only once the origin has an entry for it.
constexpr std::array<PermissionKind, 8> kShownKinds = {
    PermissionKind::Camera,        PermissionKind::Microphone,     PermissionKind::Geolocation,
    PermissionKind::Notifications, PermissionKind::ClipboardRead,  PermissionKind::Midi,
    PermissionKind::Autoplay,      PermissionKind::DurableStorage,
};

// The list repeats the kind names by hand, so it has to be kept in step with the table that
// permission_kind_from_name searches.
std::string kind_names_error(std::string_view found) {
  return unknown_variant(found, {"camera", "microphone", "geolocation", "notifications", "clipboard_read",
                                 "local_fonts", "other_sensors", "midi", "autoplay", "window_management",
                                 "file_read_write", "automatic_downloads", "durable_storage", "unknown"});
}

// Takes no lock itself: the store's methods call it while already holding lock_. It looks up with
// find because operator[] would add empty entries on a mere read.
PermissionState effective_in(const SiteDecisions& decisions, const std::string& origin, PermissionKind kind) {
  // Checked before the map, so an "unknown": "allow" entry read from a file still answers Ask.
  if (kind == PermissionKind::Unknown) return PermissionState::Ask;
  auto site = decisions.find(origin);
  if (site != decisions.end()) {
    auto stored = site->second.find(kind);
    if (stored != site->second.end()) return stored->second;
  }
  return default_state(kind);
}

}  // namespace

// All or nothing: the first bad value returns an error and drops what was read so far. Origin keys
// are kept as written, not normalised, so a key in another form than SiteOrigin::text() gives is
// never matched by a lookup for that origin.
Result<SiteDecisions> deserialize_permission_sites(const Json& sites) {
  if (!sites.is_object()) return error(invalid_type(sites, "a map"));
  SiteDecisions decisions;
  for (const auto& [origin, kinds] : sites.items()) {
    if (!kinds.is_object()) return error(invalid_type(kinds, "a map"));
    KindStates site;
    for (const auto& [kind_name, state_value] : kinds.items()) {
      auto kind = permission_kind_from_name(kind_name);
      if (!kind) return error(kind_names_error(cut_for_quote(kind_name)));
      if (!state_value.is_string()) return error(invalid_type(state_value, "a permission state"));
      auto state = permission_state_from_name(state_value.get<std::string>());
      if (!state)
        return error(unknown_variant(cut_for_quote(state_value.get<std::string>()), {"ask", "allow", "block"}));
      // An "ask" from the file is stored like the others, so "autoplay": "ask" overrides the
      // default of Allow.
      site[*kind] = *state;
    }
    decisions[origin] = std::move(site);
  }
  return decisions;
}

Result<SiteDecisions> parse_permission_file(std::string_view text) {
  auto parsed = parse_json_strict(text);
  if (!parsed) return error(parsed.error());
  if (!parsed->is_object()) return error(invalid_type(*parsed, "struct PermissionFile"));
  // A file without "sites" counts as readable and empty, so it is not treated as damaged.
  if (!parsed->contains("sites")) return SiteDecisions{};
  return deserialize_permission_sites((*parsed)["sites"]);
}

std::string render_permission_file(const SiteDecisions& decisions) {
  Json sites = Json::object();
  for (const auto& [origin, kinds] : decisions) {
    Json site = Json::object();
    for (const auto& [kind, state] : kinds) {
      site[std::string(permission_kind_name(kind))] = std::string(permission_state_name(state));
    }
    sites[origin] = std::move(site);
  }
  Json file = Json::object();
  file["sites"] = std::move(sites);
  return to_pretty_text(file);
}

Json write_site_records(const std::vector<SitePermissionRecord>& records) {
  Json list = Json::array();
  for (const auto& record : records) {
    Json row = Json::object();
    row["kind"] = std::string(permission_kind_name(record.kind));
    row["label"] = std::string(permission_kind_label(record.kind));
    row["state"] = std::string(permission_state_name(record.state));
    row["defaultState"] = std::string(permission_state_name(record.default_state));
    list.push_back(std::move(row));
  }
  return list;
}

SiteDecisionStore::SiteDecisionStore(std::optional<std::filesystem::path> folder, SiteDecisions decisions,
                                     bool damaged_file)
    : folder_(std::move(folder)), decisions_(std::move(decisions)), damaged_file_(damaged_file) {}

// Queued writes use this object through a captured this, so they are finished while all its
// members still exist.
SiteDecisionStore::~SiteDecisionStore() { saves_.flush(); }

std::size_t SiteDecisionStore::site_count() const {
  std::lock_guard guard(lock_);
  return decisions_.size();
}

SiteDecisions SiteDecisionStore::snapshot() const {
  std::lock_guard guard(lock_);
  return decisions_;
}

PermissionState SiteDecisionStore::effective_state(const std::string& origin, PermissionKind kind) const {
  std::lock_guard guard(lock_);
  return effective_in(decisions_, origin, kind);
}

void SiteDecisionStore::set_decision(const SiteOrigin& origin, PermissionKind kind, PermissionState state) {
  if (kind == PermissionKind::Unknown) return;
  const std::string key = origin.text();
  bool changed = false;
  {
    std::lock_guard guard(lock_);
    // Read before the edit, so that the comparison below sees the effect of the change and not
    // just the edit. Storing Allow for Autoplay where nothing was stored gives Allow before and
    // after: the entry stays in memory and reaches the file with the next save.
    PermissionState before = effective_in(decisions_, key, kind);
    // Ask means going back to the default, which for Autoplay is Allow. An origin left without
    // kinds is erased too, so it no longer counts in site_count or appears in origins.
    if (state == PermissionState::Ask) {
      auto site = decisions_.find(key);
      if (site != decisions_.end()) {
        site->second.erase(kind);
        if (site->second.empty()) decisions_.erase(site);
      }
    } else {
      decisions_[key][kind] = state;
    }
    changed = effective_in(decisions_, key, kind) != before;
  }
  if (changed) save();
}

bool SiteDecisionStore::forget(const SiteOrigin& origin) {
  bool removed = false;
  {
    std::lock_guard guard(lock_);
    removed = decisions_.erase(origin.text()) > 0;
  }
  if (removed) save();
  return removed;
}

SiteDecisions SiteDecisionStore::take_all() {
  SiteDecisions old;
  {
    std::lock_guard guard(lock_);
    // Swapping with an empty map empties the store and hands over the old contents without copying
    // them under the lock.
    old.swap(decisions_);
  }
  if (!old.empty()) save();
  return old;
}

std::vector<std::string> SiteDecisionStore::origins() const {
  std::lock_guard guard(lock_);
  std::vector<std::string> keys;
  keys.reserve(decisions_.size());
  for (const auto& entry : decisions_) keys.push_back(entry.first);
  return keys;
}

std::vector<SitePermissionRecord> SiteDecisionStore::records(const SiteOrigin& origin) const {
  const std::string key = origin.text();
  std::lock_guard guard(lock_);
  std::vector<PermissionKind> kinds(kShownKinds.begin(), kShownKinds.end());
  // Kinds stored beyond the fixed ones are appended in map order, which is kind order. With Camera
  // and LocalFonts stored, Camera is already listed and only LocalFonts is added, as a ninth row.
  if (auto site = decisions_.find(key); site != decisions_.end()) {
    for (const auto& entry : site->second) {
      bool listed = false;
      for (auto kind : kinds) listed = listed || kind == entry.first;
      if (!listed) kinds.push_back(entry.first);
    }
  }
  std::vector<SitePermissionRecord> records;
  for (auto kind : kinds) {
    // set_decision refuses Unknown, but a loaded file can contain it.
    if (kind == PermissionKind::Unknown) continue;
    records.push_back(SitePermissionRecord{kind, effective_in(decisions_, key, kind), default_state(kind)});
  }
  return records;
}

void SiteDecisionStore::save() {
  if (!folder_) return;
  const std::filesystem::path file = *folder_ / "permissions.json";
  SiteDecisions copy;
  WriteGeneration generation = 0;
  {
    // The copy and its generation are taken under one lock, so concurrent saves draw their
    // generations in the same order as their copies.
    std::lock_guard guard(lock_);
    copy = decisions_;
    generation = next_write_generation(file);
  }
  saves_.save(
      file, generation, [copy = std::move(copy)] { return render_permission_file(copy); },
      [this](const std::filesystem::path& target, std::string_view bytes, WriteGeneration ticket) -> Status {
        {
          std::lock_guard guard(damaged_lock_);
          // If setting the damaged file aside fails, the error is returned before anything is
          // written and the flag stays set, so the next write tries again instead of replacing the
          // unreadable file.
          if (damaged_file_) {
            if (auto kept = keep_damaged_file_aside(target); !kept) return kept;
            damaged_file_ = false;
          }
        }
        return write_json_atomically(target, bytes, ticket);
      });
}

void SiteDecisionStore::flush_saves() { saves_.flush(); }

std::shared_ptr<SitePermissionStore> load_site_permissions(const std::filesystem::path& data_folder) {
  const std::filesystem::path file = data_folder / "permissions.json";
  SiteDecisions decisions;
  bool damaged = false;
  // A missing file is the normal first start: no decisions and no damage flag.
  if (path_exists(file)) {
    auto text = read_profile_file(file);
    if (!text || !is_valid_utf8(*text)) {
      damaged = true;
    } else if (auto parsed = parse_permission_file(*text)) {
      decisions = std::move(*parsed);
    } else {
      // The decisions stay empty here, and the flag makes the store keep the old file aside before
      // its first write.
      damaged = true;
      log_line("[PERMISSION] " + file.string() + " could not be parsed (" + parsed.error() +
               "); every decision is back to Ask");
    }
  }
  log_line("[PERMISSION] loaded " + std::to_string(decisions.size()) + " site(s) from the permission store");
  return std::make_shared<SitePermissionStore>(data_folder, std::move(decisions), damaged);
}

}  // namespace qv::permissions
