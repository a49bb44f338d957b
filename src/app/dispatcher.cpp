/*
 * Takes a command call from its name to its reply. handle_command_call passes it to
 * dispatch_command, which finds the row and either runs run_command at once or posts it to the
 * pool that the row's mode picks; an unknown name comes back as false and is refused. run_command
 * checks the arguments, runs the handler and leaves the reply to a WriteWaiter.
 */
#include "app/dispatcher.h"

#include "app/command_table.h"
#include "util/text.h"
#include "util/write_waits.h"

namespace qv::app {
namespace {

// Reads the arguments in their order, then runs the handler; answers exactly once.
void run_command(platform::Shell& shell, const AppParts& parts, const CommandEntry& entry,
                 const platform::CommandRequest& request, const platform::CommandReply& reply,
                 Json on_arrival = nullptr) {
  // The first refused argument ends the call before the handler runs, which is why
  // CommandCall::argument need not report failure.
  for (const ArgumentRule& rule : entry.arguments()) {
    if (auto refusal = check_argument(entry.name, rule, request.payload, request.bytes_payload)) {
      reply(false, Json(*refusal));
      return;
    }
  }
  CommandCall call(shell, parts, entry.name, entry.arguments(), request.payload, request.window_label,
                   std::move(on_arrival));
  // The answer of a change goes out once the files it changed are on disk (without blocking: the
  // last of their writes sends it).
  auto waiter = std::make_shared<WriteWaiter>();
  // The lambda closes the scope when the handler returns, before when_written is called.
  auto result = [&] {
    WriteWaitScope counting(waiter);
    return entry.handler(call);
  }();
  waiter->when_written([reply, result = std::move(result)]() mutable {
    if (result) {
      reply(true, std::move(*result));
    } else {
      reply(false, Json(result.error()));
    }
  });
}

}  // namespace

std::string command_not_found(std::string_view name) { return "Command " + cut_for_quote(name) + " not found"; }

bool dispatch_command(platform::Shell& shell, const AppParts& parts, platform::CommandRequest request,
                      platform::CommandReply reply) {
  const CommandEntry* entry = find_command(request.name);
  if (entry == nullptr) return false;
  if (entry->mode == CommandMode::Sync) {
    run_command(shell, parts, *entry, request, reply);
    return true;
  }
  Json on_arrival = entry->arrival != nullptr ? entry->arrival(parts, request.window_label) : Json(nullptr);
  auto& pool = entry->mode == CommandMode::Waiting ? shell.blocking_jobs() : shell.workers();
  // The task outlives this call, so it owns its copies of the parts, request and reply; only the
  // shell is held by reference and must outlive the task.
  pool.post([&shell, parts, entry, request = std::move(request), reply = std::move(reply),
             on_arrival = std::move(on_arrival)]() mutable {
    run_command(shell, parts, *entry, request, reply, std::move(on_arrival));
  });
  return true;
}

void handle_command_call(platform::Shell& shell, const AppParts& parts, platform::CommandRequest request,
                         platform::CommandReply reply) {
  // Copied first, because the request is moved away before a refusal would need its name.
  std::string name = request.name;
  if (!dispatch_command(shell, parts, std::move(request), reply)) reply(false, Json(command_not_found(name)));
}

}  // namespace qv::app
