#include "page/page_context_menu.h"

namespace qv::page {

void show_page_context_menu(platform::Shell& /*shell*/, browser::PageContextRequest /*request*/) {
  // The menu itself is not built yet; a right-click inside a page shows nothing.
}

}  // namespace qv::page
