// The program's 119 commands: name, owning subsystem, mode, arguments in reading order, and handler.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "app/command_call.h"

namespace qv::app {

enum class CommandMode { Sync, Async };

using CommandHandler = Result<Json> (*)(CommandCall& call);

struct CommandEntry {
  std::string_view name;
  int owner;
  CommandMode mode;
  std::array<ArgumentRule, 5> args;
  std::size_t arg_count;
  CommandHandler handler = nullptr;  // null while the command's work is not built yet

  std::span<const ArgumentRule> arguments() const { return {args.data(), arg_count}; }
};

std::span<const CommandEntry> command_table();

// The entry with exactly this name (byte for byte), or null. Allocates nothing: one length test, then
// the names of that length only.
const CommandEntry* find_command(std::string_view name);

}  // namespace qv::app
