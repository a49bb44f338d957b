/*
 * Reads and writes the JSON texts around a session: the token answer, the stored session and an
 * error answer. The first two share one reader with different field tables, since only the third
 * member differs in name and meaning. Stored text takes the object form when written, and the
 * reader accepts that form as well as an array.
 */
#include "mirravel_id/session.h"

#include <array>

#include "mirravel_id/records.h"

namespace qv::mirravel_id {
namespace {

constexpr std::array<FieldRule, 2> kUserFields = {{{"id", true}, {"email", false}}};
// read_session_values takes values by index, so this table and kSessionFields must both keep the
// order access token, refresh token, seconds, user.
constexpr std::array<FieldRule, 4> kTokenFields = {
    {{"access_token", true}, {"refresh_token", true}, {"expires_in", true}, {"user", true}}};
// In object form the name expires_at keeps a token answer from being read as a stored session. An
// array carries no names, so there only the chosen table tells a moment from a duration.
constexpr std::array<FieldRule, 4> kSessionFields = {
    {{"access_token", true}, {"refresh_token", true}, {"expires_at", true}, {"user", true}}};
// The member is optional, so an object without it reads as none and not as a failure.
constexpr std::array<FieldRule, 1> kConnectErrorFields = {{{"error", false}}};

// The four members shared by the token answer and the stored session (the third is a count of
// seconds in one and a moment in the other).
struct SessionValues {
  std::string access_token;
  std::string refresh_token;
  std::uint64_t seconds = 0;
  MirravelIdUser user;
};

Result<SessionValues> read_session_values(std::string_view text, std::span<const FieldRule> fields) {
  auto json = parse_json_strict(text);
  if (!json) return error(json.error());
  auto values = read_record_fields(*json, fields);
  if (!values) return error(values.error());
  auto access = text_value((*values)[0]);
  if (!access) return error(access.error());
  auto refresh = text_value((*values)[1]);
  if (!refresh) return error(refresh.error());
  auto seconds = unsigned_value((*values)[2]);
  if (!seconds) return error(seconds.error());
  // The user is a record of its own and may be an object or an array whichever form the outer
  // record has.
  auto user = read_mirravel_id_user((*values)[3]);
  if (!user) return error(user.error());
  return SessionValues{*access, *refresh, *seconds, *user};
}

}  // namespace

Result<MirravelIdUser> read_mirravel_id_user(const Json& value) {
  auto values = read_record_fields(value, kUserFields);
  if (!values) return error(values.error());
  auto id = text_value((*values)[0]);
  if (!id) return error(id.error());
  auto email = optional_text_value((*values)[1]);
  if (!email) return error(email.error());
  return MirravelIdUser{*id, *email};
}

Result<TokenResponse> read_token_response(std::string_view text) {
  auto values = read_session_values(text, kTokenFields);
  if (!values) return error(values.error());
  // The seconds are passed on as the duration received; no clock is consulted here, so the moment
  // of expiry is for the caller to work out.
  return TokenResponse{values->access_token, values->refresh_token, values->seconds, values->user};
}

Result<StoredSession> read_stored_session(std::string_view text) {
  auto values = read_session_values(text, kSessionFields);
  if (!values) return error(values.error());
  return StoredSession{values->access_token, values->refresh_token, values->seconds, values->user};
}

Result<std::optional<std::string>> read_connect_error(std::string_view text) {
  auto json = parse_json_strict(text);
  if (!json) return error(json.error());
  auto values = read_record_fields(*json, kConnectErrorFields);
  if (!values) return error(values.error());
  // None means the member was absent or null. An error that is not text, as in
  // {"error":{"code":1}}, fails the read.
  return optional_text_value((*values)[0]);
}

std::string write_stored_session(const StoredSession& session) {
  Json user = Json::object();
  user["id"] = session.user.id;
  // A user without an email is written with null, which read_mirravel_id_user turns back into
  // none.
  user["email"] = json_or_null(session.user.email);
  Json json = Json::object();
  json["access_token"] = session.access_token;
  json["refresh_token"] = session.refresh_token;
  json["expires_at"] = session.expires_at;
  json["user"] = std::move(user);
  return to_compact_text(json);
}

}  // namespace qv::mirravel_id
