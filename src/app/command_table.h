// The program's commands: name, mode, arguments in reading order, and handler.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "app/command_call.h"

namespace qv::app {

// Async commands run on the fixed worker pool. A Waiting command is asynchronous too, but its task
// waits for a person or a page (a file dialog, a page's script): it runs on the growing pool, so that
// however many such waits are open, the fixed workers stay free for every other command.
enum class CommandMode { Sync, Async, Waiting };

using CommandHandler = Result<Json> (*)(CommandCall& call);
// Runs on the main thread when an asynchronous call arrives, in the order calls arrive, before the
// handler is queued; what it answers reaches the handler as `CommandCall::on_arrival()`.
using CommandArrival = Json (*)(const AppParts& parts, const std::string& window_label);

struct CommandEntry;

// One row of the table: the command `name` runs `Handler` with its arguments read by `rules`.
template <auto Handler>
consteval CommandEntry command(std::string_view name, CommandMode mode, std::initializer_list<ArgumentRule> rules,
                               CommandArrival arrival = nullptr);

struct CommandEntry {
  static constexpr std::size_t kMostArguments = 5;

  std::string_view name;
  CommandMode mode;
  std::array<ArgumentRule, kMostArguments> args{};
  std::size_t arg_count;
  CommandHandler handler;
  CommandArrival arrival;  // asynchronous commands that must see the state of their arrival

  std::span<const ArgumentRule> arguments() const { return {args.data(), arg_count}; }

 private:
  template <auto Handler>
  friend consteval CommandEntry command(std::string_view name, CommandMode mode,
                                        std::initializer_list<ArgumentRule> rules, CommandArrival arrival);

  // Rows are built while compiling, only by `command`: a row that breaks a rule does not compile.
  consteval CommandEntry(std::string_view command, CommandMode command_mode, std::initializer_list<ArgumentRule> rules,
                         CommandHandler run, CommandArrival on_arrival = nullptr)
      : name(command), mode(command_mode), arg_count(rules.size()), handler(run), arrival(on_arrival) {
    if (name.empty()) throw "a command needs a name";
    if (rules.size() > kMostArguments) throw "a command takes at most kMostArguments arguments";
    std::size_t at = 0;
    for (const ArgumentRule& rule : rules) {
      if (rule.key.empty()) throw "an argument needs a key";
      if ((rule.kind == ArgKind::Word) == rule.words.empty()) throw "a word argument, and only one, lists its words";
      for (std::size_t before = 0; before < at; ++before) {
        if (args[before].key == rule.key) throw "an argument key appears twice in one command";
      }
      args[at++] = rule;
    }
  }
};

// Whether a handler's parameter of type T takes an argument of this kind.
template <class T>
constexpr bool reads_kind(ArgKind kind) {
  static_assert(std::is_same_v<std::size_t, std::uint64_t>, "an Index argument is read as a U64");
  if constexpr (std::is_same_v<T, std::string>) return kind == ArgKind::Text || kind == ArgKind::Word;
  if constexpr (std::is_same_v<T, std::optional<std::string>>) return kind == ArgKind::OptionalText;
  if constexpr (std::is_same_v<T, bool>) return kind == ArgKind::Flag;
  if constexpr (std::is_same_v<T, std::uint64_t>) return kind == ArgKind::U64 || kind == ArgKind::Index;
  if constexpr (std::is_same_v<T, std::optional<std::uint64_t>>) return kind == ArgKind::OptionalU64;
  if constexpr (std::is_same_v<T, double>) return kind == ArgKind::Number;
  return false;
}

template <auto Handler, class Signature = decltype(Handler)>
struct HandlerBinding;

// A handler takes the call, then one parameter per argument of its row, in the row's order.
template <auto Handler, class... Parameters>
struct HandlerBinding<Handler, Result<Json> (*)(CommandCall&, Parameters...)> {
  static consteval bool reads(std::initializer_list<ArgumentRule> rules) {
    if (rules.size() != sizeof...(Parameters)) return false;
    const ArgumentRule* rule = rules.begin();
    return (reads_kind<std::remove_cvref_t<Parameters>>((rule++)->kind) && ...);
  }

  static Result<Json> run(CommandCall& call) {
    return [&call]<std::size_t... Position>(std::index_sequence<Position...>) {
      return Handler(call, call.argument<std::remove_cvref_t<Parameters>>(Position)...);
    }
    (std::index_sequence_for<Parameters...>{});
  }
};

template <auto Handler>
consteval CommandEntry command(std::string_view name, CommandMode mode, std::initializer_list<ArgumentRule> rules,
                               CommandArrival arrival) {
  if (!HandlerBinding<Handler>::reads(rules)) throw "the handler's parameters are not the row's arguments";
  return CommandEntry(name, mode, rules, &HandlerBinding<Handler>::run, arrival);
}

std::span<const CommandEntry> command_table();

// The entry with exactly this name (byte for byte), or null. Allocates nothing: one length test, then
// the names of that length only.
const CommandEntry* find_command(std::string_view name);

}  // namespace qv::app
