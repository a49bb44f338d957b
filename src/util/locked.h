// A value and the mutex that guards exactly it. An operation runs under the lock and must neither take
// another state lock nor call the shell (the one nesting allowed is the browser's windows lock, then
// the store's history); readers get copies, never references into the value.
#pragma once

#include <mutex>
#include <utility>

namespace qv {

template <class T>
class Locked {
 public:
  Locked() = default;
  explicit Locked(T value) : value_(std::move(value)) {}
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

  template <class Operation>
  auto with(Operation&& operation) {
    std::lock_guard guard(lock_);
    return std::forward<Operation>(operation)(value_);
  }

  T copy() {
    std::lock_guard guard(lock_);
    return value_;
  }

 private:
  std::mutex lock_;
  T value_{};
};

}  // namespace qv
