// The program's commands: name, owning subsystem, mode, arguments in reading order, and handler.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "app/command_call.h"

namespace qv::app {

// Async commands run on the fixed worker pool. A Waiting command is asynchronous too, but its task
// waits for a person or a page (a file dialog, a page's script): it runs on the growing pool, so that
// however many such waits are open, the fixed workers stay free for every other command.
enum class CommandMode { Sync, Async, Waiting };

using CommandHandler = Result<Json> (*)(CommandCall& call);
// Runs on the main thread when an asynchronous call arrives, in the order calls arrive, before the
// handler is queued; what it answers reaches the handler as `CommandCall::on_arrival()`.
using CommandArrival = Json (*)(platform::Shell& shell, const std::string& window_label);

struct CommandEntry {
  std::string_view name;
  int owner;
  CommandMode mode;
  std::array<ArgumentRule, 5> args;
  std::size_t arg_count;
  CommandHandler handler = nullptr;  // null while the command's work is not built yet
  CommandArrival arrival = nullptr;  // asynchronous commands that must see the state of their arrival

  std::span<const ArgumentRule> arguments() const { return {args.data(), arg_count}; }
};

std::span<const CommandEntry> command_table();

// The entry with exactly this name (byte for byte), or null. Allocates nothing: one length test, then
// the names of that length only.
const CommandEntry* find_command(std::string_view name);

}  // namespace qv::app
