#include "update/update_check.h"

namespace qv::update {

bool automatic_check_due(bool auto_check, std::optional<std::uint64_t> last_checked, std::uint64_t now) {
  if (!auto_check) return false;
  if (last_checked && now >= *last_checked && now - *last_checked < kDayMs) return false;
  return true;
}

void spawn_update_check(platform::Shell& shell) {
  shell.workers().post([] {});
}

}  // namespace qv::update
