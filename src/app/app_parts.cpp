/*
 * The `placed` template reaches the log through here, so its header needs no log include.
 */
#include "app/app_parts.h"

#include <string>

#include "util/log.h"

namespace qv::app {

void missing_part(std::string_view what) { fatal("a part is not placed: " + std::string(what)); }

}  // namespace qv::app
