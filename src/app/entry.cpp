#include "app/entry.h"

#include <pthread.h>

#include <unistd.h>
#include <cstring>
#include <memory>
#include <optional>

#include "app/automation.h"
#include "app/dispatcher.h"
#include "app/exit_handler.h"
#include "app/second_launch.h"
#include "app/setup.h"
#include "browser/browser_state.h"
#include "browser/permission_tabs.h"
#include "context/app_context.h"
#include "context/assets.h"
#include "context/capabilities.h"
#include "context/data_folder.h"
#include "page/page_hooks.h"
#include "update/pending_update.h"
#include "util/atomic_write.h"
#include "util/environment.h"
#include "util/log.h"

namespace qv::app {
namespace {

constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;
// The files of the data folder that are written through a temporary file beside them.
constexpr std::string_view kFilesWrittenAtomically[] = {"settings.json",    "history.json", "bookmarks.json",
                                                        "downloads.json",   "closed.json",  "session.json",
                                                        "permissions.json", "run.json",     ".window-state.json"};

// How long a start made by an update's install waits for the process it replaces to end.
constexpr std::chrono::milliseconds kRelaunchWait{30000};

// Produces the application context on a thread whose stack reserves 8 MiB, and waits for it.
context::AppContext produce_context() {
  struct Job {
    std::optional<context::AppContext> context;
  } job;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kContextThreadStack);
  pthread_t thread;
  int failure = pthread_create(
      &thread, &attributes,
      [](void* data) -> void* {
        static_cast<Job*>(data)->context = context::make_app_context();
        return nullptr;
      },
      &job);
  pthread_attr_destroy(&attributes);
  if (failure != 0) fatal(std::string("unable to create thread with 8MiB stack: ") + std::strerror(failure));
  pthread_join(thread, nullptr);
  if (!job.context) {
    log_line("quorvane: the generated application context failed during its creation");
    std::exit(101);
  }
  return std::move(*job.context);
}

platform::CallJudgement to_judgement(context::CallVerdict verdict) {
  switch (verdict) {
    case context::CallVerdict::DropWrongKey: return platform::CallJudgement::DropWrongKey;
    case context::CallVerdict::RefuseAcl: return platform::CallJudgement::RefuseAcl;
    case context::CallVerdict::ShellOperation: return platform::CallJudgement::ShellOperation;
    case context::CallVerdict::Dispatch: return platform::CallJudgement::Dispatch;
  }
  return platform::CallJudgement::RefuseAcl;
}

platform::ApplicationConfig make_application_config(const context::AppContext& app_context) {
  platform::ApplicationConfig config;
  config.application_id = std::string(context::kApplicationIdentifier);
  config.windows = app_context.windows;
  config.app_scheme = std::string(context::kAppScheme);
  config.app_origin = std::string(context::kAppOrigin);
  config.content_security_policy = std::string(context::kChromeContentSecurityPolicy);
  config.serve_file = [](const std::string& path) {
    auto response = context::serve_asset(path);
    return platform::ServedFile{response.status, std::move(response.media_type), std::move(response.body)};
  };
  config.judge_call = [](const std::string& received_key, const std::string& expected_key, const std::string& address,
                         const std::string& label, const std::string& name) {
    return to_judgement(context::judge_call(context::IncomingCall{received_key, address, label, name}, expected_key));
  };
  config.refusal_text = [](const std::string& name) { return context::not_allowed_by_acl(name); };
  config.wrong_key_line = [](const std::string& key) { return context::wrong_key_line(key); };
  config.data_folder = context::data_dir();
  config.window_state_file = config.data_folder / ".window-state.json";
  if (auto path = env_var("QUORVANE_AUTOMATION")) config.automation_socket = *path;
  return config;
}

}  // namespace

platform::ApplicationHooks make_application_hooks(platform::SingleInstance* instance,
                                                  std::vector<std::string> arguments) {
  platform::ApplicationHooks hooks;
  // The automation socket's recorder starts with the application, so it sees every event.
  auto automation = std::make_shared<std::unique_ptr<Automation>>();
  // The pieces the commands work on, noted as they are placed: the browser state first, the rest by setup.
  auto parts = std::make_shared<AppParts>();
  hooks.place_initial_state = [automation, parts, instance, arguments](platform::Shell& shell) {
    auto browser_state = std::make_shared<browser::BrowserState>();
    parts->browser = browser_state.get();
    shell.manage(std::move(browser_state));
    if (env_var("QUORVANE_AUTOMATION")) *automation = std::make_unique<Automation>(shell, parts);
    // The link-scheme facility: this start's link first, later ones from second starts.
    auto delivery = std::make_shared<LinkDelivery>();
    if (auto link = link_from_arguments(arguments, {std::string(context::kLinkScheme)})) delivery->deliver({*link});
    parts->links = delivery.get();
    shell.manage(delivery);
    if (instance != nullptr) {
      instance->serve([&shell, delivery](platform::HandOver hand_over) {
        shell.run_on_main([&shell, delivery, hand_over = std::move(hand_over)] {
          on_second_instance(shell, *delivery, hand_over.arguments, hand_over.working_folder);
        });
      });
    }
  };
  hooks.setup = [parts](platform::Shell& shell) { return setup_app(shell, *parts); };
  hooks.command = [parts](platform::Shell& shell, platform::CommandRequest request, platform::CommandReply reply) {
    handle_command_call(shell, *parts, std::move(request), std::move(reply));
  };
  hooks.run_event = [parts](platform::Shell&, platform::RunEvent event) { on_run_event(*parts, event); };
  hooks.automation_line = [automation](platform::Shell&, const std::string& line,
                                       std::function<void(std::string)> reply) {
    if (*automation) (*automation)->handle_line(line, std::move(reply));
  };
  return hooks;
}

std::string working_folder() {
  std::error_code ec;
  auto folder = std::filesystem::current_path(ec);
  return ec ? std::string() : folder.string();
}

int run(const ApplicationRunner& runner, std::vector<std::string> arguments) {
  context::AppContext app_context = produce_context();
  // The single instance comes first: a second start ends here, before any window or profile file.
  static platform::SingleInstance instance(platform::single_instance_folder(
                                               std::string(context::kApplicationIdentifier)),
                                           "instance");
  // A start made by an update's install waits for the process it replaces to end first.
  if (env_var(update::kRelaunchVariable)) {
    ::unsetenv(update::kRelaunchVariable);
    instance.await_release(kRelaunchWait);
  }
  auto outcome = instance.claim(platform::HandOver{arguments, working_folder()});
  if (outcome == platform::SingleInstance::Outcome::HandedOver) std::_Exit(0);
  if (outcome == platform::SingleInstance::Outcome::Unanswered) {
    // The running instance owns the profile; a second instance beside it would overwrite its files.
    log_line("quorvane: another instance is running but did not answer; not starting a second one");
    std::_Exit(1);
  }
  platform::SingleInstance* serving = outcome == platform::SingleInstance::Outcome::Primary ? &instance : nullptr;
  // The instance owns the profile: a temporary file there is what a killed run left mid-write. (Without
  // the lock another instance may be writing it now.)
  if (serving != nullptr) remove_stale_temporaries(context::data_dir(), kFilesWrittenAtomically);
  platform::ApplicationHooks hooks = make_application_hooks(serving, std::move(arguments));
  return runner(make_application_config(app_context), std::move(hooks));
}

}  // namespace qv::app
