// Links of the program's scheme and the hand-over from a second start.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/shell.h"

namespace qv::app {

// The link a command line carries: only when it is exactly the program and one argument, and that
// argument parses as a URL whose scheme is one of `schemes` (compared after the parse lower-cased it).
std::optional<std::string> link_from_arguments(const std::vector<std::string>& arguments,
                                               const std::vector<std::string>& schemes);

// Managed: the delivery of opened links to the program's own listeners (never to a web view).
class LinkDelivery {
 public:
  using Listener = std::function<void(const std::vector<std::string>& links)>;

  void subscribe(Listener listener);
  // Replaces the current link list and tells every listener.
  void deliver(std::vector<std::string> links);
  std::vector<std::string> current_links() const;

 private:
  mutable std::mutex lock_;
  std::vector<std::string> current_;
  std::vector<Listener> listeners_;
};

// In the running instance, on the main thread, for each second start: delivers the link the command
// line carries to `delivery`, then shows and focuses "main" when it exists.
void on_second_instance(platform::Shell& shell, LinkDelivery& delivery, const std::vector<std::string>& arguments,
                        const std::string& working_folder);

}  // namespace qv::app
