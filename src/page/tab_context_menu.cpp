#include "page/tab_context_menu.h"

namespace qv::page {

void run_tab_menu_action(platform::Shell& /*shell*/, const std::string& /*id*/, const std::string& /*tab_id*/) {
  // The tab menu's operations are not built yet.
}

}  // namespace qv::page
