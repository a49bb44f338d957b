// One command call as a handler sees it: the arguments, already read and checked against the
// command's argument list, the calling window, and the program's pieces the handler works on.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/app_parts.h"
#include "browser/browser_parts.h"
#include "platform/shell.h"
#include "update/update_check.h"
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
  CommandCall(platform::Shell& shell, const AppParts& parts, std::string_view name,
              std::span<const ArgumentRule> arguments, const Json& payload, std::string window_label,
              Json on_arrival = nullptr)
      : shell_(shell),
        parts_(parts),
        name_(name),
        arguments_(arguments),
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

  browser::BrowserState& browser() const { return placed(parts_.browser, "the browser state"); }
  store::Store& store() const { return placed(parts_.store, "the store"); }
  page::LiveDownloads& downloads() const { return placed(parts_.downloads, "the live downloads"); }
  permissions::PermissionContext& permissions() const { return placed(parts_.permissions, "the site permissions"); }
  mirravel_id::SignInServices& sign_in() const { return placed(parts_.sign_in, "the sign-in services"); }
  RunStateHandle& previous_run() const { return placed(parts_.previous_run, "the previous run"); }
  // The shell, the browser state, the store, the page hooks and the site permissions, as the
  // windows-and-tabs work takes them.
  browser::BrowserParts browser_parts() const {
    return {shell_, browser(), store(), parts_.page_hooks, parts_.permissions};
  }
  // The shell, the browser state and the site permissions, as opening a window takes them.
  browser::WindowParts window_parts() const { return {shell_, browser(), parts_.permissions}; }
  // The shell, the update policy and this run's update state, as checks and installs take them.
  update::UpdateParts update_parts() const {
    return {shell_, placed(parts_.update_policy, "the update policy"),
            placed(parts_.update_runtime, "the update state")};
  }

  // The argument at `position` of the command's list, which the dispatcher has already checked, so
  // reading it cannot fail. T is one of the types specialised below.
  template <class T>
  T argument(std::size_t position) const;

 private:
  // The argument's value, or null when it is absent or null.
  const Json* value_at(std::size_t position) const;
  platform::Shell& shell_;
  AppParts parts_;
  std::string_view name_;
  std::span<const ArgumentRule> arguments_;
  const Json& payload_;
  std::string window_label_;
  Json on_arrival_;
};

// A Text argument, or the word of a Word argument.
template <>
std::string CommandCall::argument<std::string>(std::size_t position) const;
template <>
bool CommandCall::argument<bool>(std::size_t position) const;
// A U64 or an Index argument.
template <>
std::uint64_t CommandCall::argument<std::uint64_t>(std::size_t position) const;
template <>
double CommandCall::argument<double>(std::size_t position) const;

// An optional argument: nothing when it is absent or null, else its value as the plain argument.
template <class T>
T CommandCall::argument(std::size_t position) const {
  if (value_at(position) == nullptr) return std::nullopt;
  return argument<typename T::value_type>(position);
}

// Checks one argument of `payload` by its kind. Answers the refusal text of the call, or nothing.
std::optional<std::string> check_argument(std::string_view command, const ArgumentRule& rule, const Json& payload,
                                          bool bytes_payload);

}  // namespace qv::app
