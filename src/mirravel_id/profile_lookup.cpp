/*
 * Fetches an account's profile row and, when that row names an organization, the organization's
 * row, and merges them into one AccountProfile. Both lookups take the same path: resource_address
 * builds a filtered address, get_from_database reduces the exchange to one of four answers, and
 * last_row parses the body. The second request needs the id found by the first, so they run in
 * sequence, and a failure in either yields a text instead of a partial profile.
 */
#include "mirravel_id/profile_lookup.h"

#include <array>
#include <chrono>

#include "mirravel_id/records.h"
#include "util/url/url.h"

namespace qv::mirravel_id {
namespace {

namespace http = platform::http;
using Clock = std::chrono::steady_clock;

constexpr int kMostRedirects = 10;

// read_profile_row takes the values by index, and an array row is matched by position alone, so
// this order must agree with both that function and the select list in lookup_profile.
constexpr std::array<FieldRule, 7> kProfileFields = {{{"display_name", false},
                                                      {"avatar_url", false},
                                                      {"country", false},
                                                      {"tov_plus", false},
                                                      {"deactivated", false},
                                                      {"organization", false},
                                                      {"org_role", false}}};
// The name is required, so an organization row without one makes the whole answer unreadable,
// while a missing logo is accepted.
constexpr std::array<FieldRule, 2> kOrganizationFields = {{{"name", true}, {"logo_url", false}}};

// The row before defaults are applied: a flag that is null or absent stays distinct from false
// until lookup_profile settles it.
struct ProfileRow {
  std::optional<std::string> display_name, avatar_url, country;
  std::optional<bool> tov_plus, deactivated;
  std::optional<std::string> organization, org_role;
};

struct OrganizationRow {
  std::string name;
  std::optional<std::string> logo_url;
};

Result<ProfileRow> read_profile_row(const Json& value) {
  auto values = read_record_fields(value, kProfileFields);
  if (!values) return error(values.error());
  ProfileRow row;
  // These pointers line up with fields 0 to 2 of kProfileFields; the remaining fields are read one
  // by one below.
  std::optional<std::string>* texts[] = {&row.display_name, &row.avatar_url, &row.country};
  for (std::size_t i = 0; i < 3; ++i) {
    auto text = optional_text_value((*values)[i]);
    if (!text) return error(text.error());
    *texts[i] = *text;
  }
  auto tov_plus = optional_bool_value((*values)[3]);
  auto deactivated = optional_bool_value((*values)[4]);
  auto organization = optional_text_value((*values)[5]);
  auto org_role = optional_text_value((*values)[6]);
  // All four results are tested before any is dereferenced, and one shared message replaces their
  // separate errors.
  if (!tov_plus || !deactivated || !organization || !org_role) return error("unreadable profile row");
  row.tov_plus = *tov_plus;
  row.deactivated = *deactivated;
  row.organization = *organization;
  row.org_role = *org_role;
  return row;
}

Result<OrganizationRow> read_organization_row(const Json& value) {
  auto values = read_record_fields(value, kOrganizationFields);
  if (!values) return error(values.error());
  auto name = text_value((*values)[0]);
  auto logo_url = optional_text_value((*values)[1]);
  if (!name || !logo_url) return error("unreadable organization row");
  return OrganizationRow{*name, *logo_url};
}

// The last row of a body that must be a JSON array of rows: none for an empty array; an error for
// anything unreadable.
template <class Row, class Reader>
Result<std::optional<Row>> last_row(const std::string& body, Reader read_row) {
  auto json = parse_json_strict(body);
  if (!json) return error(json.error());
  auto rows = read_records<Row>(*json, read_row);
  if (!rows) return error(rows.error());
  // An empty array is a success that holds none, which lets the caller tell "no such row" from a
  // body it could not read.
  if (rows->empty()) return std::optional<Row>();
  return std::optional<Row>(std::move(rows->back()));
}

// What one GET to the hosted database came to.
enum class Answer { NoAnswer, Refused, Unreadable, Body };

// The body is filled only for Answer::Body; the other three answers leave it empty.
struct Exchange {
  Answer answer;
  std::string body;
};

// Opaque origins share the text "null", so equal texts would not prove the same origin there.
bool same_origin(const url::Url& a, const url::Url& b) { return a.origin() == b.origin() && a.origin() != "null"; }

// One GET with the two headers, following redirects only within the first address's origin; the whole
// chain shares one time-out.
Exchange get_from_database(SignInServices& services, const url::Url& address, const StoredSession& session) {
  // The deadline is fixed once for the whole chain: with a time-out of 10 seconds and a first hop
  // that took 4, the next request gets at most 6.
  const auto deadline = Clock::now() + services.request_timeout;
  url::Url current = address;
  // The first request plus 10 redirects makes 11 passes. If the eleventh answer is yet another
  // redirect within the origin, the loop runs out and the result is NoAnswer.
  for (int hop = 0; hop <= kMostRedirects; ++hop) {
    http::Request request;
    request.url = current.href();
    request.headers = {{"apikey", services.settings.publishable_key},
                       {"Authorization", "Bearer " + session.access_token}};
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // The remainder is cut to whole milliseconds, so less than one millisecond left already counts
    // as timed out.
    if (left.count() <= 0) return {Answer::NoAnswer, {}};
    request.total_timeout = left;
    // The client is told to follow no redirect, because each target must pass the origin check
    // below before the two headers are sent again.
    request.max_redirects = 0;
    request.ca_file = services.settings.ca_file;
    auto outcome = services.http->fetch(request);
    if (!outcome) {
      const auto& failure = outcome.failure();
      // The head test must come before the status is dereferenced. Once a status has arrived it
      // decides: an exchange that broke off after a 401 is Refused, one that broke off after a 200
      // is Unreadable.
      if (!failure.head_received()) return {Answer::NoAnswer, {}};
      if (*failure.status < 200 || *failure.status > 299) return {Answer::Refused, {}};
      return {Answer::Unreadable, {}};
    }
    const auto& response = outcome.response();
    // The whole 300 range is treated as a redirect, so a 304 without a Location ends as Refused.
    if (response.status >= 300 && response.status <= 399) {
      auto location = response.header("Location");
      // A relative Location is resolved against the current hop, while the origin is compared with
      // the first address.
      auto next = location ? url::parse(*location, &current) : std::nullopt;
      // Never to another origin: the key and the token would go with it.
      if (!next || !same_origin(*next, address)) return {Answer::Refused, {}};
      current = *next;
      continue;
    }
    if (response.status < 200 || response.status > 299) return {Answer::Refused, {}};
    return {Answer::Body, response.body};
  }
  return {Answer::NoAnswer, {}};
}

std::optional<url::Url> resource_address(const std::string& database, const char* resource, const std::string& id,
                                         const char* select) {
  auto url = url::parse(database + resource);
  if (!url || (url->scheme != "https" && url->scheme != "http")) return std::nullopt;
  // Encoding keeps the id a single value: "a&b" is sent as id=eq.a%26b and cannot add a parameter.
  // A query on the database address is replaced, not extended.
  url->query = url::serialize_form_urlencoded({{"id", "eq." + id}, {"select", select}, {"limit", "1"}});
  return url;
}

}  // namespace

Json account_profile_json(const AccountProfile& profile) {
  Json json = Json::object();
  json["displayName"] = json_or_null(profile.display_name);
  json["avatarUrl"] = json_or_null(profile.avatar_url);
  json["country"] = json_or_null(profile.country);
  json["tovPlus"] = profile.tov_plus;
  json["deactivated"] = profile.deactivated;
  json["organizationName"] = json_or_null(profile.organization_name);
  json["organizationLogoUrl"] = json_or_null(profile.organization_logo_url);
  json["role"] = json_or_null(profile.role);
  json["organizationId"] = json_or_null(profile.organization_id);
  return json;
}

std::variant<AccountProfile, std::string> lookup_profile(SignInServices& services, const StoredSession& session) {
  // Without an HTTP client no request is possible, so this is settled before any address is built.
  if (!services.http) return std::string("Could not initialize Mirravel ID profile lookup.");
  const std::string& database = services.settings.database_address;
  auto profiles = resource_address(database, "/rest/v1/profiles", session.user.id,
                                   "display_name,avatar_url,country,tov_plus,deactivated,organization,org_role");
  if (!profiles) return std::string("Mirravel ID profile service is not configured.");

  Exchange profile_answer = get_from_database(services, *profiles, session);
  switch (profile_answer.answer) {
    case Answer::NoAnswer: return std::string("Could not load Mirravel ID profile.");
    case Answer::Refused: return std::string(kProfileUnavailable);
    case Answer::Unreadable: return std::string("Mirravel ID returned an unreadable profile.");
    case Answer::Body: break;
  }
  auto row = last_row<ProfileRow>(profile_answer.body, read_profile_row);
  if (!row) return std::string("Mirravel ID returned an unreadable profile.");
  // No row gives the same marker as a refused request, so the caller handles both alike.
  if (!*row) return std::string(kProfileUnavailable);

  AccountProfile profile;
  profile.display_name = (*row)->display_name;
  profile.avatar_url = (*row)->avatar_url;
  profile.country = (*row)->country;
  profile.tov_plus = (*row)->tov_plus.value_or(false);
  profile.deactivated = (*row)->deactivated.value_or(false);
  profile.organization_id = (*row)->organization;
  // Without an organization there is no second request. The role is copied only after the
  // organization was found, so a profile that returns here has no role even if the row held an
  // org_role.
  if (!(*row)->organization) return profile;

  auto organizations = resource_address(database, "/rest/v1/organizations", *(*row)->organization, "name,logo_url");
  if (!organizations) return std::string("Mirravel ID organization service is not configured.");
  Exchange organization_answer = get_from_database(services, *organizations, session);
  switch (organization_answer.answer) {
    case Answer::NoAnswer: return std::string("Could not load organization information.");
    // A refusal here discards the profile already read and returns the same marker as a refused
    // profile.
    case Answer::Refused: return std::string(kProfileUnavailable);
    case Answer::Unreadable: return std::string("Mirravel ID returned unreadable organization information.");
    case Answer::Body: break;
  }
  auto organization = last_row<OrganizationRow>(organization_answer.body, read_organization_row);
  if (!organization) return std::string("Mirravel ID returned unreadable organization information.");
  // Unlike a missing profile row, a missing organization has a message of its own, since the
  // profile did name one.
  if (!*organization) return std::string("Mirravel ID organization was not found.");
  profile.organization_name = (*organization)->name;
  profile.organization_logo_url = (*organization)->logo_url;
  profile.role = (*row)->org_role;
  return profile;
}

}  // namespace qv::mirravel_id
