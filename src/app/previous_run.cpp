/*
 * Turns the previous run's outcome and version into JSON; an unfilled handle gives "unknown" and
 * null.
 */
#include "app/previous_run.h"

namespace qv::app {

Json previous_run(const RunStateHandle& handle) {
  PreviousRun previous = read_previous_run(handle);
  Json answer = Json::object();
  write_run_outcome_field(answer, previous.outcome);
  answer["version"] = json_or_null(previous.version);
  return answer;
}

}  // namespace qv::app
