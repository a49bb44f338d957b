#include "page/page_scripts.h"

#include "page/find_script.h"

namespace qv::page {

std::vector<std::string> page_scripts_for(bool private_window) {
  const std::string content_script;
  const std::string dark_shim;
  std::vector<std::string> scripts{content_script, find_script_text()};
  if (private_window) scripts.push_back(dark_shim);
  return scripts;
}

}  // namespace qv::page
