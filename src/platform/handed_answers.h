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
#include <vector>

#include "util/json.h"

namespace qv::platform {

// A large array answer cut into pieces for the chrome to fetch one after another: each piece the JSON
// text of an array of the elements that fill about `piece_bytes` (at least one element a piece). The
// engine gathers one fetched body into a buffer it grows by copying, so one fetch of 42 MB copies
// gigabytes and holds the page for many seconds; pieces of a few hundred KiB cost it nothing, and the
// page answers between them.
//   [1,2,3] with room for two a piece -> "[1,2]", "[3]"
std::vector<std::string> answer_pieces(const Json& array, std::size_t piece_bytes);

// `text` cut into parts of at most `part_bytes` (more only to finish a character), never inside a
// UTF-8 sequence, so that each part decodes alone: one piece holding a 5 MB title is fetched as parts
// that the chrome joins before it parses them.
std::vector<std::string> text_parts(std::string_view text, std::size_t part_bytes);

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
