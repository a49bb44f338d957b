/*
 * Maps each type to one type-erased object. The mutex covers just the map access, so callers use
 * the returned object without it; entries are never replaced or removed, which keeps that pointer
 * valid as long as the map lives.
 */
#include "platform/managed_state.h"

#include <cxxabi.h>

#include <cstdlib>

#include "util/log.h"

namespace qv::platform {

std::string type_name(const std::type_info& type) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = (status == 0 && demangled != nullptr) ? demangled : type.name();
  // The demangler allocates with malloc; freeing null does nothing.
  std::free(demangled);
  return name;
}

void ManagedState::place(const std::type_info& type, std::shared_ptr<void> object) {
  std::lock_guard guard(lock_);
  if (!objects_.emplace(std::type_index(type), std::move(object)).second) {
    fatal("state for type '" + type_name(type) + "' is already managed");
  }
}

void* ManagedState::find(const std::type_info& type) const {
  std::lock_guard guard(lock_);
  auto found = objects_.find(std::type_index(type));
  return found == objects_.end() ? nullptr : found->second.get();
}

void* ManagedState::find_or_die(const std::type_info& type) const {
  // find takes the non-recursive lock itself, so it must not be held here.
  void* object = find(type);
  if (object == nullptr) fatal("state not managed for type '" + type_name(type) + "'");
  return object;
}

}  // namespace qv::platform
