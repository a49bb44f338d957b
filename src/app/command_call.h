// One command call as a handler sees it: the arguments, already read and checked against the
// command's argument list, and the calling window.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/shell.h"
#include "util/json.h"
#include "util/result.h"

namespace qv::app {

enum class ArgKind { Text, OptionalText, Flag, U64, OptionalU64, Index, Number, Word };

struct ArgumentRule {
  std::string_view key;
  ArgKind kind;
  std::span<const std::string_view> words = {};  // the accepted words of a Word argument
};

class CommandCall {
 public:
  CommandCall(platform::Shell& shell, std::string_view name, const Json& payload, std::string window_label,
              Json on_arrival = nullptr)
      : shell_(shell),
        name_(name),
        payload_(payload),
        window_label_(std::move(window_label)),
        on_arrival_(std::move(on_arrival)) {}

  platform::Shell& shell() const { return shell_; }
  std::string_view name() const { return name_; }
  const std::string& window_label() const { return window_label_; }
  // The calling window, or null when it has gone.
  platform::Window* window() const { return shell_.window(window_label_); }
  // What the command's arrival step answered when the call came in; null without one.
  const Json& on_arrival() const { return on_arrival_; }
  template <class T>
  T& state() const {
    return shell_.state<T>();
  }

  // Readers of arguments that the dispatcher has already checked, so they cannot fail.
  std::string text(std::string_view key) const;
  std::optional<std::string> optional_text(std::string_view key) const;
  bool flag(std::string_view key) const;
  std::uint64_t u64(std::string_view key) const;
  std::optional<std::uint64_t> optional_u64(std::string_view key) const;
  std::size_t index(std::string_view key) const;
  double number(std::string_view key) const;
  std::string word(std::string_view key) const;

 private:
  const Json* member(std::string_view key) const;

  platform::Shell& shell_;
  std::string_view name_;
  const Json& payload_;
  std::string window_label_;
  Json on_arrival_;
};

// Checks one argument of `payload` by its kind. Answers the refusal text of the call, or nothing.
std::optional<std::string> check_argument(std::string_view command, const ArgumentRule& rule, const Json& payload,
                                          bool bytes_payload);

}  // namespace qv::app
