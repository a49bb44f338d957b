#pragma once

#include "app/run_record.h"
#include "util/json.h"

namespace qv::app {

// "previous_run": how the previous run ended and which version made it,
// {"outcome": "unknown" | "clean" | "unclean", "version": text or null}.
Json previous_run(const RunStateHandle& handle);

}  // namespace qv::app
