// The automation socket's protocol: one JSON object per line each way, for end-to-end tests. The
// socket exists only when QUORVANE_AUTOMATION names its path; nothing of the product relies on it.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/app_parts.h"
#include "platform/shell.h"

namespace qv::app {

class Automation {
 public:
  // Starts recording every emitted event for the "events" request. Commands it calls work on `parts`,
  // which start-up fills in as it places them.
  Automation(platform::Shell& shell, std::shared_ptr<const AppParts> parts);

  // Handles one request line on the main thread; `reply` gets one answer line, now or later.
  void handle_line(const std::string& line, std::function<void(std::string)> reply);

  // Every event emitted since the last "events" request.
  struct EventLog {
    std::mutex lock;
    std::vector<platform::EmittedEvent> events;
  };

 private:
  platform::Shell& shell_;
  std::shared_ptr<const AppParts> parts_;
  std::shared_ptr<EventLog> log_;
};

}  // namespace qv::app
