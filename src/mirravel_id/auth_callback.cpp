#include "mirravel_id/auth_callback.h"

#include "util/log.h"

namespace qv::mirravel_id {

std::string link_without_query(const std::string& link) { return link.substr(0, link.find_first_of("?#")); }

void handle_auth_callback(platform::Shell&, const std::string& link) {
  log_line("[MIRRAVEL-ID] link received: " + link_without_query(link));
}

}  // namespace qv::mirravel_id
