/*
 * Resolves the data folder from the environment on every call, falling back to the working
 * directory.
 */
#include "context/data_folder.h"

#include "context/identity.h"
#include "util/environment.h"

namespace qv::context {

std::filesystem::path data_dir() {
  if (auto home = data_home()) return *home / kApplicationIdentifier;
  return ".";
}

}  // namespace qv::context
