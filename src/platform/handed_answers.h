// Command answers too large to go back through the chrome's reply channel. The engine turns a reply
// into a script string on the main thread at a cost of tens of milliseconds per megabyte, so a large
// answer is kept here instead and the reply names a path under the application's scheme; the chrome
// fetches it from there, and the engine streams it to the page in small pieces.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "util/json.h"

namespace qv::platform {

// A successful answer that is an array, as the chrome takes a large one in: a first line
// {"ok":true,"pieces":true}, then the elements, each line a JSON array of those that fill about
// `piece_bytes` (at least one element a line). Compact JSON text holds no raw line break, so each
// line is one piece: the chrome parses one piece a turn, and its page keeps answering while 300,000
// bookmarks arrive.
//   [1,2,3] with room for two a line -> {"ok":true,"pieces":true}\n[1,2]\n[3]
std::string pieced_answer_text(const Json& array, std::size_t piece_bytes);

class HandedAnswers {
 public:
  using Clock = std::chrono::steady_clock;

  // Answer texts from this size on are handed over through the scheme.
  static constexpr std::size_t kHandOverBytes = 256 * 1024;
  // About how much of a large array answer the chrome parses in one turn.
  static constexpr std::size_t kPieceBytes = 256 * 1024;
  // A kept answer that nobody fetched (its page went away first) is dropped after this long.
  static constexpr Clock::duration kKeptFor = std::chrono::minutes(2);
  // Every path starts with this; the rest is a random key of 32 hex digits.
  static constexpr std::string_view kPathPrefix = "/.answer/";

  // Keeps `text` for one fetch; answers its path. Drops the answers kept longer than kKeptFor.
  std::string keep(std::string text, Clock::time_point now = Clock::now());
  // The text kept under `path`, taken out: a second fetch of the same path finds nothing.
  std::shared_ptr<const std::string> take(std::string_view path);

  std::size_t kept_count() const;

 private:
  struct Kept {
    std::shared_ptr<const std::string> text;
    Clock::time_point kept_at;
  };
  mutable std::mutex mutex_;
  std::unordered_map<std::string, Kept> kept_;
};

}  // namespace qv::platform
