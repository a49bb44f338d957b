#include "store/open_tabs_autofill.h"

namespace qv::store {

void apply_autofill_to_open_web_views(platform::Shell& shell, bool enabled) {
  // No window carries tabs yet; the tab layer replaces this body.
  (void)shell;
  (void)enabled;
}

}  // namespace qv::store
