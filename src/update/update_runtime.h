// What the updater learnt in this run: the last check's outcome and whether a check runs. Placed once
// in the managed state by the setup step; never saved, so every start begins with Unknown.
#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "update/version.h"

namespace qv::update {

// Why a check could not finish.
enum class UpdateProblem { Unreachable = 0, Unreadable = 1, Untrusted = 2 };

// The release a check offers, as the manifest describes it.
struct OfferedRelease {
  Version version;
  std::optional<std::string> notes;
  std::optional<std::string> released;  // the manifest's date text, not interpreted
  bool signed_artifact = false;         // the release's full artifact carries a signature ("signed")
  bool installable = false;
  bool reboot = false;
};

struct StatusUnknown {};
struct StatusUpToDate {};
struct StatusAvailable {
  OfferedRelease release;
};
struct StatusNotForThisPlatform {
  Version version;
};
struct StatusCannotInstall {
  Version version;
};
struct StatusSkipped {
  Version version;
};
struct StatusFailed {
  UpdateProblem problem;
  std::string detail;
};

// The outcome of the last check that finished in this run; the variants in their declared order.
using UpdateStatus = std::variant<StatusUnknown, StatusUpToDate, StatusAvailable, StatusNotForThisPlatform,
                                  StatusCannotInstall, StatusSkipped, StatusFailed>;

class UpdateRuntime {
 public:
  // A copy of the status, taken under its lock.
  UpdateStatus status() const {
    std::lock_guard guard(status_lock_);
    return status_;
  }
  void set_status(UpdateStatus status) {
    std::lock_guard guard(status_lock_);
    status_ = std::move(status);
  }

  // True from the moment a check claims it (by exchange) until that check has stored its outcome.
  std::atomic<bool> checking{false};
  // Exchanged to true by the setup step the first time it considers the automatic check, so a process
  // makes at most one automatic check.
  std::atomic<bool> automatic_check_claimed{false};
  // True while an install runs, and for good once one has swapped the executable.
  std::atomic<bool> installing{false};

 private:
  mutable std::mutex status_lock_;
  UpdateStatus status_ = StatusUnknown{};
};

}  // namespace qv::update
