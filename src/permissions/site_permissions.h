// Stored site decisions: per origin, per kind, ask, allow or block. The saved store keeps them in
// "permissions.json" of the data folder; private windows' decisions live in memory only.
//
// Every read and change of a store's decisions happens under its own lock, held for that one
// operation; files are written afterwards, from a copy, on the store's writer thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "permissions/permission_kinds.h"
#include "permissions/site_origin.h"
#include "util/json.h"
#include "util/result.h"
#include "util/save_scheduler.h"

namespace qv::permissions {

// Origins in byte order of their text, kinds in value order: the order of the file and of every list.
using KindStates = std::map<PermissionKind, PermissionState>;
using SiteDecisions = std::map<std::string, KindStates>;

// Reads the "sites" object of "permissions.json"; any value it cannot read makes the whole file unreadable.
Result<SiteDecisions> deserialize_permission_sites(const Json& sites);

// Reads a `PermissionFile` text: an object whose member "sites" (none: no decisions) holds the decisions;
// other members are skipped.
Result<SiteDecisions> parse_permission_file(std::string_view text);

// The file's text: {"sites": ...} with two-space indentation, origins and kinds in map order.
std::string render_permission_file(const SiteDecisions& decisions);

// One kind of one origin as the chrome sees it.
struct SitePermissionRecord {
  PermissionKind kind;
  PermissionState state;          // the effective decision
  PermissionState default_state;  // allow for autoplay, else ask
};

// [{"kind","label","state","defaultState"}, ...]
Json write_site_records(const std::vector<SitePermissionRecord>& records);

// Decisions behind their own lock, with an optional folder where they are saved.
class SiteDecisionStore {
 public:
  // `damaged_file`: the file existed but could not be read; it is set aside before the first write.
  SiteDecisionStore(std::optional<std::filesystem::path> folder, SiteDecisions decisions, bool damaged_file = false);
  virtual ~SiteDecisionStore();
  SiteDecisionStore(const SiteDecisionStore&) = delete;
  SiteDecisionStore& operator=(const SiteDecisionStore&) = delete;

  const std::optional<std::filesystem::path>& folder() const { return folder_; }
  std::size_t site_count() const;
  SiteDecisions snapshot() const;

  // The decision for the origin text and kind: the stored one, else the kind's default; `Unknown` is
  // always ask.
  PermissionState effective_state(const std::string& origin, PermissionKind kind) const;

  // Stores allow or block for the kind (ask removes the entry, and the origin when it has no kind
  // left); nothing for `Unknown`. The file is written only when the effective decision changed.
  void set_decision(const SiteOrigin& origin, PermissionKind kind, PermissionState state);
  // Removes every decision of the origin; writes the file when there was one.
  bool forget(const SiteOrigin& origin);
  // Empties the store; writes the file when it held anything. Answers what it held.
  SiteDecisions take_all();
  // The stored origin keys, in order, as they are stored.
  std::vector<std::string> origins() const;
  // The rows of the origin: camera, microphone, geolocation, notifications, clipboard_read, midi,
  // autoplay, durable_storage, then every other kind stored for it, in kind order; never `Unknown`.
  std::vector<SitePermissionRecord> records(const SiteOrigin& origin) const;

  // Hands a copy of the decisions to the writer (nothing for a store without a folder).
  void save();
  // Waits until every handed-over copy is written (exit, tests).
  void flush_saves();

 private:
  std::optional<std::filesystem::path> folder_;
  mutable std::mutex lock_;
  SiteDecisions decisions_;
  std::mutex damaged_lock_;  // a leaf lock around the set-aside rename
  bool damaged_file_;
  SaveScheduler saves_;  // last: flushed before the members its writes use go away
};

// Managed: the decisions of normal windows, saved in the data folder.
class SitePermissionStore : public SiteDecisionStore {
 public:
  using SiteDecisionStore::SiteDecisionStore;
};

// Managed: the decisions of private windows, never saved.
class PrivateSitePermissions : public SiteDecisionStore {
 public:
  PrivateSitePermissions() : SiteDecisionStore(std::nullopt, {}) {}
};

// The start-up load of "permissions.json" in `data_folder`, with its log lines. A missing, unreadable or
// non-UTF-8 file gives no decisions silently; one that does not parse gives none and a line. A file
// that exists but gave nothing is set aside before the first write replaces it.
std::shared_ptr<SitePermissionStore> load_site_permissions(const std::filesystem::path& data_folder);

}  // namespace qv::permissions
