// Managed state: one object per type for the life of the process, looked up by type from any thread.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <unordered_map>

namespace qv::platform {

// The readable name of a type, for the fatal lines that name a missing one.
std::string type_name(const std::type_info& type);

class ManagedState {
 public:
  // Places `object`. Placing a second object of the same type is a broken invariant and ends the process.
  template <class T>
  void manage(std::shared_ptr<T> object) {
    place(typeid(T), std::static_pointer_cast<void>(std::move(object)));
  }

  // The object of type T. A type that was never placed ends the process with a line naming it.
  template <class T>
  T& state() const {
    return *static_cast<T*>(find_or_die(typeid(T)));
  }

  // The object of type T, or null when none is placed.
  template <class T>
  T* try_state() const {
    return static_cast<T*>(find(typeid(T)));
  }

 private:
  void place(const std::type_info& type, std::shared_ptr<void> object);
  void* find(const std::type_info& type) const;
  void* find_or_die(const std::type_info& type) const;

  mutable std::mutex lock_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> objects_;
};

}  // namespace qv::platform
