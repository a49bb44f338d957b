/*
 * Cuts large answers into pieces or parts and keeps texts under random paths until they are
 * fetched. The cutting functions hold no state; keep and take share one map behind a mutex, so
 * they may be called from different threads.
 */
#include "platform/handed_answers.h"

#include <algorithm>

#include "util/random_hex.h"

namespace qv::platform {

std::vector<std::string> answer_pieces(const Json& array, std::size_t piece_bytes) {
  std::vector<std::string> pieces;
  std::string piece;
  for (const Json& element : array) {
    // The size is checked before an element is added, so a piece may run over by its last element.
    // With 4 bytes, [1,2,3] grows to "[1,2", which is full and closes as "[1,2]"; 3 then opens
    // "[3".
    if (!piece.empty() && piece.size() >= piece_bytes) {
      pieces.push_back(std::move(piece) + ']');
      // Emptied explicitly after the move, since the next line picks '[' or ',' by whether the
      // piece is empty.
      piece.clear();
    }
    piece += piece.empty() ? '[' : ',';
    piece += to_compact_text(element);
  }
  if (!piece.empty()) pieces.push_back(std::move(piece) + ']');
  return pieces;
}

std::vector<std::string> text_parts(std::string_view text, std::size_t part_bytes) {
  std::vector<std::string> parts;
  std::size_t at = 0;
  while (at < text.size()) {
    // At least one byte a part, so that a size of 0 still moves forward.
    std::size_t end = std::min(text.size(), at + std::max<std::size_t>(part_bytes, 1));
    // A UTF-8 continuation byte (10xxxxxx) never starts a part.
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    parts.emplace_back(text.substr(at, end - at));
    at = end;
  }
  return parts;
}

std::string HandedAnswers::keep(std::string text, Clock::time_point now) {
  auto shared = std::make_shared<const std::string>(std::move(text));
  std::lock_guard lock(mutex_);
  // Expired answers are dropped when another is kept; take does not look at the age.
  std::erase_if(kept_, [now](const auto& entry) { return now - entry.second.kept_at > kKeptFor; });
  std::string path = std::string(kPathPrefix) + random_hex(16);
  kept_.insert_or_assign(path, Kept{std::move(shared), now});
  return path;
}

std::shared_ptr<const std::string> HandedAnswers::take(std::string_view path) {
  std::lock_guard lock(mutex_);
  auto found = kept_.find(std::string(path));
  if (found == kept_.end()) return nullptr;
  // The pointer is moved out before the erase destroys its entry.
  auto text = std::move(found->second.text);
  kept_.erase(found);
  return text;
}

std::size_t HandedAnswers::kept_count() const {
  std::lock_guard lock(mutex_);
  return kept_.size();
}

}  // namespace qv::platform
