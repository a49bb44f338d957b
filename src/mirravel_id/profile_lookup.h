// The account's profile and organization, read from the hosted database's REST interface with the
// session's bearer token.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "mirravel_id/session.h"
#include "mirravel_id/sign_in_services.h"
#include "util/json.h"

namespace qv::mirravel_id {

// The marker of a profile that cannot be had (refused token, no row); never shown to the user.
inline constexpr const char* kProfileUnavailable = "profile unavailable";

struct AccountProfile {
  std::optional<std::string> display_name;
  std::optional<std::string> avatar_url;
  std::optional<std::string> country;
  bool tov_plus = false;
  bool deactivated = false;
  std::optional<std::string> organization_name;
  std::optional<std::string> organization_logo_url;
  std::optional<std::string> role;
  std::optional<std::string> organization_id;
  bool operator==(const AccountProfile&) const = default;
};

// {"displayName", "avatarUrl", "country", "tovPlus", "deactivated", "organizationName",
//  "organizationLogoUrl", "role", "organizationId"}, in that order.
Json account_profile_json(const AccountProfile& profile);

// The profile, or a text: kProfileUnavailable or a message for the user. At most two requests, one
// after the other, each limited to the services' request time-out.
//
// The publishable key and the bearer token go to the hosted database's own origin only: a redirect
// within that origin is followed (at most 10 in a row) with both headers, while a redirect to any
// other origin is not followed at all and counts as the answer it is (a status outside 200 to 299).
std::variant<AccountProfile, std::string> lookup_profile(SignInServices& services, const StoredSession& session);

}  // namespace qv::mirravel_id
