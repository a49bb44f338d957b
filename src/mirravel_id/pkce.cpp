/*
 * Makes the random tokens and the challenge for a sign-in, builds the login address that carries
 * them, and recognises that address later. Building and recognising append the same path to the
 * identity address, so a change of the path reaches both.
 */
#include "mirravel_id/pkce.h"

#include "mirravel_id/sign_in_services.h"
#include "mirravel_id/sign_in_settings.h"
#include "util/crypto/base64.h"
#include "util/crypto/random.h"
#include "util/crypto/sha256.h"
#include "util/url/url.h"

namespace qv::mirravel_id {
namespace {

constexpr const char* kLoginPath = "/auth/connect/login";

}  // namespace

std::optional<std::string> new_random_token() {
  auto bytes = crypto::random_bytes(32);
  if (!bytes) return std::nullopt;
  return crypto::base64url_encode_unpadded(*bytes);
}

std::string pkce_challenge(std::string_view verifier) {
  auto digest = crypto::sha256(verifier);
  return crypto::base64url_encode_unpadded(digest);
}

Result<std::string> login_address(std::string_view identity_address, std::string_view challenge,
                                  std::string_view state) {
  auto url = url::parse(std::string(identity_address) + kLoginPath);
  if (!url) return error("Mirravel ID login URL is invalid");
  url::FormPairs pairs = {
      {"client_id", kClientId},          {"redirect_uri", kRedirectAddress}, {"code_challenge", std::string(challenge)},
      {"code_challenge_method", "S256"}, {"state", std::string(state)},      {"response_type", "code"}};
  std::string query = url::serialize_form_urlencoded(pairs);
  // A query already on the parsed address stays in front and is joined with "&"; an absent or
  // empty one is replaced, so the result never starts with a stray "&".
  url->query = url->query && !url->query->empty() ? *url->query + "&" + query : query;
  return url->href();
}

bool is_login_page(std::string_view address, std::string_view identity_address) {
  auto login = url::parse(std::string(identity_address) + kLoginPath);
  if (!login) return false;
  auto url = url::parse(address);
  // Opaque origins all serialize as "null" and would compare equal, so that text is refused even
  // when both sides have it.
  return url && url->origin() == login->origin() && url->origin() != "null" && url->pathname() == login->pathname();
}

bool is_sign_in_page(std::string_view address) {
  return is_login_page(address, sign_in_settings_from_environment().identity_address);
}

}  // namespace qv::mirravel_id
