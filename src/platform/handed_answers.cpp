#include "platform/handed_answers.h"

#include <sys/random.h>

#include <cerrno>

#include "util/log.h"

namespace qv::platform {
namespace {

std::string random_path() {
  unsigned char bytes[16];
  std::size_t filled = 0;
  while (filled < sizeof bytes) {
    ssize_t n = getrandom(bytes + filled, sizeof bytes - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      fatal("quorvane: the system random source failed");
    }
    filled += static_cast<std::size_t>(n);
  }
  static const char* digits = "0123456789abcdef";
  std::string path(HandedAnswers::kPathPrefix);
  for (unsigned char byte : bytes) {
    path.push_back(digits[byte >> 4]);
    path.push_back(digits[byte & 15]);
  }
  return path;
}

}  // namespace

std::string HandedAnswers::keep(std::string text, Clock::time_point now) {
  auto shared = std::make_shared<const std::string>(std::move(text));
  std::lock_guard lock(mutex_);
  std::erase_if(kept_, [now](const auto& entry) { return now - entry.second.kept_at > kKeptFor; });
  std::string path = random_path();
  kept_.insert_or_assign(path, Kept{std::move(shared), now});
  return path;
}

std::shared_ptr<const std::string> HandedAnswers::take(std::string_view path) {
  std::lock_guard lock(mutex_);
  auto found = kept_.find(std::string(path));
  if (found == kept_.end()) return nullptr;
  auto text = std::move(found->second.text);
  kept_.erase(found);
  return text;
}

std::size_t HandedAnswers::kept_count() const {
  std::lock_guard lock(mutex_);
  return kept_.size();
}

}  // namespace qv::platform
