// Stored site decisions: per origin, per kind, ask, allow or block. The saved store keeps them in
// "permissions.json" of the data folder; private windows' decisions live in memory only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "permissions/permission_kinds.h"
#include "util/json.h"
#include "util/result.h"

namespace qv::permissions {

using SiteDecisions = std::map<std::string, std::map<PermissionKind, PermissionState>>;

// Reads the "sites" object of "permissions.json"; any value it cannot read makes the whole file unreadable.
Result<SiteDecisions> deserialize_permission_sites(const Json& sites);

// Reads a `PermissionFile` text: an object whose required member "sites" holds the decisions.
Result<SiteDecisions> parse_permission_file(std::string_view text);

// Decisions behind their own lock, with an optional folder where they are saved.
class SiteDecisionStore {
 public:
  SiteDecisionStore(std::optional<std::filesystem::path> folder, SiteDecisions decisions)
      : folder_(std::move(folder)), decisions_(std::move(decisions)) {}

  const std::optional<std::filesystem::path>& folder() const { return folder_; }
  std::size_t site_count() const;
  SiteDecisions snapshot() const;

 private:
  std::optional<std::filesystem::path> folder_;
  mutable std::mutex lock_;
  SiteDecisions decisions_;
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

// Managed: the permission requests waiting for the user's answer, and the prompt counter.
class PermissionBroker {
 public:
  std::uint64_t prompt_counter() const;

 private:
  mutable std::mutex lock_;
  std::uint64_t prompt_counter_ = 0;
};

}  // namespace qv::permissions
