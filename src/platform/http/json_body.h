// JSON bodies for the HTTP client.
#pragma once

#include "platform/http/http_client.h"
#include "util/json.h"
#include "util/result.h"

namespace qv::platform::http {

// Sets the body to the compact JSON text of `body` and the Content-Type to "application/json",
// replacing any Content-Type the request had.
void set_json_body(Request& request, const Json& body);

// A request of `method` to `url` with a JSON body.
Request json_request(std::string method, std::string url, const Json& body);

// Reads the whole body as one JSON document, strictly (no byte-order mark, no trailing text, no
// member given twice). Fails with "the response is not valid JSON: {reader's message}".
Result<Json> parse_json_body(const Response& response);

}  // namespace qv::platform::http
