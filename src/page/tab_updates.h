// Small shared operations of the page hooks on tab records. A tab is found by its web-view label alone,
// in whichever window holds it now; unchanged facts change nothing and emit nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/shell.h"

namespace qv::store {
class Store;
}

namespace qv::page {

void set_tab_loading(platform::Shell& shell, std::string_view tab_label, bool loading);
// Sets the address of a tab that shows a web page; blank text and about:blank change nothing.
void set_tab_url(platform::Shell& shell, std::string_view tab_label, const std::string& url);
void set_tab_favicon(platform::Shell& shell, std::string_view tab_label, const std::string& favicon);
void set_tab_audio(platform::Shell& shell, std::string_view tab_label, bool playing);
void emit_tabs_changed_for_tab(platform::Shell& shell, std::string_view tab_label);
std::optional<std::uint64_t> latest_visit_of_tab(store::Store& store, std::string_view tab_label);

}  // namespace qv::page
