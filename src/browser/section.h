// One section of BrowserState and the mutex that guards exactly it.
#pragma once

#include <mutex>
#include <utility>

namespace qv::browser {

// An operation runs under the section's lock and must neither take another BrowserState lock nor call
// the shell (the one allowed nesting, windows then the store's history, is the navigation code's).
// Readers hand out copies, never references into the section.
template <class T>
class Section {
 public:
  Section() = default;
  explicit Section(T value) : value_(std::move(value)) {}
  Section(const Section&) = delete;
  Section& operator=(const Section&) = delete;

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

}  // namespace qv::browser
