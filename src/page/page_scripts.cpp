/*
 * Fills the content script's template and hands out the script lists the page hooks return:
 * content script for frames, find engine for pages, and dark shim for the page world of private
 * windows alone.
 */
#include "page/page_scripts.h"

#include <string_view>

#include "page/find_script.h"
#include "page/page_script_texts.h"
#include "page/shortcut_bridge.h"

namespace qv::page {
namespace {

// Replaces the first match only and does nothing without one, so a second copy of a marker would
// stay in the script unfilled.
void replace_once(std::string& text, std::string_view from, std::string_view to) {
  if (auto at = text.find(from); at != std::string::npos) text.replace(at, from.size(), to);
}

}  // namespace

std::string content_script_text(bool autofill_enabled) {
  std::string text(kContentScript);
  replace_once(text, "__TOKEN__", bridge_token());
  replace_once(text, "__SCHEME__", kShortcutScheme);
  replace_once(text, "__AUTOFILL__", autofill_enabled ? "true" : "false");
  return text;
}

const std::string& dark_shim_text() {
  static const std::string text(kDarkShim);
  return text;
}

std::vector<std::string> frame_scripts_for(bool autofill_enabled) { return {content_script_text(autofill_enabled)}; }

std::vector<std::string> page_scripts_for() { return {find_script_text()}; }

std::vector<std::string> page_world_scripts_for(bool private_window) {
  if (!private_window) return {};
  return {dark_shim_text()};
}

}  // namespace qv::page
