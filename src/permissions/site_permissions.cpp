#include "permissions/site_permissions.h"

#include "util/text.h"

namespace qv::permissions {

Result<SiteDecisions> deserialize_permission_sites(const Json& sites) {
  if (!sites.is_object()) return error(invalid_type(sites, "a map"));
  SiteDecisions decisions;
  for (const auto& [origin, kinds] : sites.items()) {
    if (!kinds.is_object()) return error(invalid_type(kinds, "a map"));
    auto& site = decisions[origin];
    for (const auto& [kind_name, state_value] : kinds.items()) {
      auto kind = permission_kind_from_name(kind_name);
      if (!kind) return error("unknown permission kind `" + cut_for_quote(kind_name) + "`");
      if (!state_value.is_string()) return error(invalid_type(state_value, "a permission state"));
      auto state = permission_state_from_name(state_value.get<std::string>());
      if (!state) return error(unknown_variant(state_value.get<std::string>(), {"ask", "allow", "block"}));
      site[*kind] = *state;
    }
  }
  return decisions;
}

Result<SiteDecisions> parse_permission_file(std::string_view text) {
  auto parsed = parse_json_strict(text);
  if (!parsed) return error(parsed.error());
  if (!parsed->is_object()) return error(invalid_type(*parsed, "struct PermissionFile"));
  if (!parsed->contains("sites")) return error(missing_field("sites"));
  return deserialize_permission_sites((*parsed)["sites"]);
}

std::size_t SiteDecisionStore::site_count() const {
  std::lock_guard guard(lock_);
  return decisions_.size();
}

SiteDecisions SiteDecisionStore::snapshot() const {
  std::lock_guard guard(lock_);
  return decisions_;
}

std::uint64_t PermissionBroker::prompt_counter() const {
  std::lock_guard guard(lock_);
  return prompt_counter_;
}

}  // namespace qv::permissions
