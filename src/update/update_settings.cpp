/*
 * Answers the updater's settings from the build and the running version from the program's
 * identity; the environment can replace the address alone.
 */
#include "update/update_settings.h"

#include "context/identity.h"
#include "util/environment.h"

#ifndef QV_UPDATE_BASE_URL
#error "QV_UPDATE_BASE_URL comes from the build settings"
#endif
#ifndef QV_UPDATE_KEY
#error "QV_UPDATE_KEY comes from the build settings"
#endif

namespace qv::update {

std::string_view built_in_update_base_url() { return QV_UPDATE_BASE_URL; }

// Nothing is cached here; each call asks for the environment value first.
std::string update_base_url() {
  if (auto address = env_var(kBaseUrlVariable)) return *address;
  return std::string(built_in_update_base_url());
}

std::string_view update_key_text() { return QV_UPDATE_KEY; }

std::string_view running_version() { return context::kVersion; }

}  // namespace qv::update
