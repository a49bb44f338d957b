/*
 * Puts JSON into a request and reads it back from a response; json_request relies on set_json_body
 * for its header and text.
 */
#include "platform/http/json_body.h"

#include <algorithm>

namespace qv::platform::http {

void set_json_body(Request& request, const Json& body) {
  // Wrapping each header in a one-element list lets find_header match the name, so "content-type"
  // goes too, and so do duplicates.
  std::erase_if(request.headers,
                [](const Header& header) { return find_header(Headers{header}, "Content-Type").has_value(); });
  request.headers.push_back(Header{"Content-Type", "application/json"});
  request.body = to_compact_text(body);
}

Request json_request(std::string method, std::string url, const Json& body) {
  Request request;
  request.method = std::move(method);
  request.url = std::move(url);
  set_json_body(request, body);
  return request;
}

Result<Json> parse_json_body(const Response& response) {
  auto parsed = parse_json_strict(response.body);
  if (!parsed) return error("the response is not valid JSON: " + parsed.error());
  return parsed;
}

}  // namespace qv::platform::http
