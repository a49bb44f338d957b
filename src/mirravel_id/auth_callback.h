// The native listener for links of the "quorvane" scheme: the sign-in callback.
#pragma once

#include <string>

#include "platform/shell.h"

namespace qv::mirravel_id {

// Takes one link delivered to the program. Returns at once; the sign-in work runs as a task.
// Until sign-in is built, the link is only acknowledged on stderr, without its query (it carries the
// authorization code and state).
void handle_auth_callback(platform::Shell& shell, const std::string& link);

// The link without its query and fragment, for log lines.
std::string link_without_query(const std::string& link);

}  // namespace qv::mirravel_id
