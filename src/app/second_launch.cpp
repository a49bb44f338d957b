/*
 * Finds the program's link in a command line and hands it to listeners in this process.
 * `subscribe` does not replay earlier links, so a late subscriber must also read `current_links`,
 * as setup does.
 */
#include "app/second_launch.h"

#include <algorithm>

#include "context/identity.h"
#include "util/url/url.h"

namespace qv::app {

std::optional<std::string> link_from_arguments(const std::vector<std::string>& arguments,
                                               const std::vector<std::string>& schemes) {
  // The first argument is the program itself, so a second link or an extra option means no link.
  if (arguments.size() != 2) return std::nullopt;
  auto url = url::parse(arguments[1]);
  if (!url || std::find(schemes.begin(), schemes.end(), url->scheme) == schemes.end()) return std::nullopt;
  return arguments[1];
}

void LinkDelivery::subscribe(Listener listener) {
  std::lock_guard guard(lock_);
  listeners_.push_back(std::move(listener));
}

void LinkDelivery::deliver(std::vector<std::string> links) {
  std::vector<Listener> listeners;
  {
    std::lock_guard guard(lock_);
    current_ = links;
    listeners = listeners_;
  }
  // Called on a copy, with the lock released: a listener may call back into this object without a
  // deadlock.
  for (auto& listener : listeners) listener(links);
}

std::vector<std::string> LinkDelivery::current_links() const {
  std::lock_guard guard(lock_);
  return current_;
}

void on_second_instance(platform::Shell& shell, LinkDelivery& delivery, const std::vector<std::string>& arguments,
                        const std::string&) {
  if (auto link = link_from_arguments(arguments, {std::string(context::kLinkScheme)})) {
    delivery.deliver({*link});
  }
  // Runs with or without a link, so a plain second start still raises the window.
  if (platform::Window* main_window = shell.window("main")) {
    (void)main_window->show();
    main_window->focus();
  }
}

}  // namespace qv::app
