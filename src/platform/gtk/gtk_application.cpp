/*
 * Runs the whole program on one GTK main loop and holds what its web views share: windows and
 * content views by label, network sessions, web contexts and downloads. run_application builds the
 * shell and calls run; the activate signal then creates the chrome's context and session, the
 * configured windows, and at last calls the setup hook. Content sessions and the content context
 * are made for the first view that needs them, then reused. Lookups, creation and moves assert the
 * main thread; other threads come in through run_on_main, which deliver_event uses too. A signal,
 * a closed last window and the end of the loop all meet in fire_exit_requested.
 */
#include <glib-unix.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <utility>

#include "platform/credentials/credential_store.h"
#include "platform/gtk/gtk_application.h"
#include "platform/gtk/gtk_shell.h"
#include "platform/gtk/software_drawing.h"
#include "platform/link_scheme.h"
#include "util/environment.h"
#include "util/log.h"
#include "util/random_hex.h"

namespace qv::platform::gtk {
namespace {

// The window icon is the product mark from the embedded chrome, handed to GTK's icon theme under the
// application's identifier.
void install_window_icon(const ApplicationConfig& config, const std::filesystem::path& icon_root) {
  struct Size {
    const char* file;
    const char* folder;
  };
  for (Size size : {Size{"/favicon-32.png", "32x32"}, Size{"/icon-180.png", "180x180"}}) {
    ServedFile icon = config.serve_file(size.file);
    // An icon the chrome does not serve is skipped; the other size is still installed.
    if (icon.status != 200) continue;
    auto folder = icon_root / "hicolor" / size.folder / "apps";
    // A folder that cannot be made does not stop the start: the write below then fails without a
    // report.
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    // The icon theme looks an icon up by its file name without the extension, so this name and the
    // default icon name set below must both be the application's identifier.
    auto path = folder / (config.application_id + ".png");
    // Compared first, so that a start with unchanged icons writes nothing.
    if (read_file(path) != icon.body)
      g_file_set_contents(path.c_str(), icon.body.data(), static_cast<gssize>(icon.body.size()), nullptr);
  }
  gtk_icon_theme_add_search_path(gtk_icon_theme_get_for_display(gdk_display_get_default()), icon_root.c_str());
  gtk_window_set_default_icon_name(config.application_id.c_str());
}

// GLib runs this from the main loop, not inside the signal itself, so it may call GTK. The source
// stays installed, so a second signal asks again, while the exit event still goes out once.
gboolean on_exit_signal(gpointer data) {
  static_cast<GtkShell*>(data)->request_exit();
  return G_SOURCE_CONTINUE;
}

}  // namespace

// The first initializer empties the `config` parameter, so window_state_ must read the member
// config_. Members are initialized in the order of their declaration, so config_ has to be
// declared before window_state_.
GtkShell::GtkShell(ApplicationConfig config, ApplicationHooks hooks)
    : config_(std::move(config)),
      hooks_(std::move(hooks)),
      main_thread_(std::this_thread::get_id()),
      invoke_key_(random_hex(32)),
      window_state_(config_.window_state_file) {}

// The order matters: the timer goes first because its callback writes into this object, and views
// go before windows because a view's destructor takes its frame out of the window's overlay.
// Sessions and contexts follow once no view of the shell uses them.
GtkShell::~GtkShell() {
  if (lateness_timer_ != 0) g_source_remove(lateness_timer_);
  drop_file_dialogs();
  content_views_.clear();
  windows_.clear();
  for (auto& [handle, download] : downloads_) {
    // Others may still hold the object after the shell drops its reference; a handler left
    // connected would call into a destroyed shell.
    g_signal_handlers_disconnect_by_data(download, this);
    g_object_unref(download);
  }
  downloads_.clear();
  for (auto& [folder, session] : persistent_sessions_) {
    g_signal_handlers_disconnect_by_data(session, this);
    g_object_unref(session);
  }
  if (ephemeral_session_ != nullptr) {
    g_signal_handlers_disconnect_by_data(ephemeral_session_, this);
    g_object_unref(ephemeral_session_);
  }
  if (content_context_ != nullptr) g_object_unref(content_context_);
  if (chrome_session_ != nullptr) g_object_unref(chrome_session_);
  if (chrome_context_ != nullptr) g_object_unref(chrome_context_);
  if (application_ != nullptr) g_object_unref(application_);
}

// The first call only starts the measuring and answers an empty list. Each later call answers the
// entries gathered since the one before and leaves the list empty; until then it grows by one
// entry per timer run.
std::vector<MainLoopLateness> GtkShell::take_main_loop_lateness() {
  assert_on_main_thread(*this);
  if (lateness_timer_ == 0) {
    lateness_last_us_ = g_get_monotonic_time();
    // The main loop runs a timeout again one interval after it last ran it: what is later than that
    // is time the loop spent elsewhere.
    lateness_timer_ = g_timeout_add(
        1,
        [](gpointer data) -> gboolean {
          auto* shell = static_cast<GtkShell*>(data);
          std::int64_t now = g_get_monotonic_time();
          // In microseconds, for an interval of 1000: a run at 9500 after one at 5000 is 3500
          // late. A run that comes early counts as 0.
          shell->lateness_.push_back({now, std::max<std::int64_t>(0, now - shell->lateness_last_us_ - 1000)});
          shell->lateness_last_us_ = now;
          return G_SOURCE_CONTINUE;
        },
        this);
    return {};
  }
  return std::exchange(lateness_, {});
}

Window* GtkShell::window(std::string_view label) {
  assert_on_main_thread(*this);
  auto found = windows_.find(label);
  return found == windows_.end() ? nullptr : found->second.get();
}

// A snapshot: windows added or forgotten later do not change it, and the pointers in it stay owned
// by windows_.
std::vector<Window*> GtkShell::windows() {
  assert_on_main_thread(*this);
  std::vector<Window*> all;
  for (auto& [label, window] : windows_) all.push_back(window.get());
  return all;
}

Result<Window*> GtkShell::create_window(const WindowConfig& config) {
  assert_on_main_thread(*this);
  if (windows_.count(config.label) != 0) return error("a window with label `" + config.label + "` already exists");
  auto window = std::make_unique<GtkBrowserWindow>(*this, config);
  Window* created = window.get();
  // Registered before it is shown, so that a lookup by label made during the showing finds it.
  windows_.emplace(config.label, std::move(window));
  if (config.visible) {
    if (auto shown = created->show(); !shown) return error(shown.error());
  }
  return created;
}

// Answers null when no window has a chrome view whose process is still running.
WebKitWebView* GtkShell::any_chrome_view() const {
  for (const auto& [label, window] : windows_) {
    if (window->chrome_view() != nullptr && !window->chrome_process_ended()) return window->chrome_view();
  }
  return nullptr;
}

// The session answered stays owned by the shell. All ephemeral views share one session; persistent
// ones share one for each data folder.
WebKitNetworkSession* GtkShell::content_session(const ContentStorage& storage) {
  if (storage.ephemeral) {
    if (ephemeral_session_ == nullptr) {
      ephemeral_session_ = webkit_network_session_new_ephemeral();
      watch_downloads(ephemeral_session_);
      webkit_website_data_manager_set_favicons_enabled(webkit_network_session_get_website_data_manager(
                                                           ephemeral_session_),
                                                       TRUE);
    }
    return ephemeral_session_;
  }
  // A new folder gets a null entry here, and the reference lets the code below fill it in place.
  // The key is the data folder alone: a later request with the same data folder and another cache
  // folder gets the session already made.
  auto& session = persistent_sessions_[storage.data_folder.string()];
  if (session == nullptr) {
    session = webkit_network_session_new(storage.data_folder.c_str(), storage.cache_folder.c_str());
    watch_downloads(session);
    // Without this the session has no favicon database, and its views would find no icon address
    // to report.
    webkit_website_data_manager_set_favicons_enabled(webkit_network_session_get_website_data_manager(session), TRUE);
  }
  return session;
}

Result<ContentView*> GtkShell::create_content_view(const ContentViewConfig& config, ContentViewListener& listener) {
  assert_on_main_thread(*this);
  auto found = windows_.find(config.window_label);
  if (found == windows_.end()) return error("window unavailable");
  if (content_views_.count(config.label) != 0)
    return error("a web view labelled `" + config.label + "` already exists");
  auto view =
      std::make_unique<GtkContentView>(*this, config, listener, content_session(config.storage), content_context());
  // The view's constructor ran while the frame had no parent, so an address in its configuration
  // is still waiting for a size. In the overlay the frame can be laid out, which lets that load
  // start.
  gtk_overlay_add_overlay(found->second->overlay(), view->frame());
  ContentView* created = view.get();
  content_views_.emplace(config.label, std::move(view));
  return created;
}

WebKitWebContext* GtkShell::content_context() {
  if (content_context_ == nullptr) content_context_ = webkit_web_context_new();
  return content_context_;
}

ContentView* GtkShell::content_view(std::string_view label) {
  assert_on_main_thread(*this);
  auto found = content_views_.find(label);
  return found == content_views_.end() ? nullptr : found->second.get();
}

// Erasing the entry runs the view's destructor, which also removes its frame from the window. An
// unknown label does nothing.
void GtkShell::destroy_content_view(std::string_view label) {
  assert_on_main_thread(*this);
  auto found = content_views_.find(label);
  if (found != content_views_.end()) content_views_.erase(found);
}

// Both labels are looked up before anything changes, so an error leaves the view where it was.
Status GtkShell::move_content_view(std::string_view label, std::string_view window_label) {
  assert_on_main_thread(*this);
  auto view = content_views_.find(label);
  if (view == content_views_.end()) return error("unknown web view `" + std::string(label) + "`");
  auto target = windows_.find(window_label);
  if (target == windows_.end()) return error("no window labelled `" + std::string(window_label) + "`");
  // A pending show waits on a tick callback of the old overlay; it is carried out now, before the
  // frame leaves that overlay.
  view->second->flush_pending_show();
  GtkWidget* frame = view->second->frame();
  // The old overlay's reference goes with the removal; this one covers the gap until the new
  // overlay takes its own. GTK accepts only a child without a parent, so the removal comes first.
  g_object_ref(frame);
  if (GtkWidget* parent = gtk_widget_get_parent(frame); parent != nullptr && GTK_IS_OVERLAY(parent)) {
    gtk_overlay_remove_overlay(GTK_OVERLAY(parent), frame);
  }
  gtk_overlay_add_overlay(target->second->overlay(), frame);
  g_object_unref(frame);
  // The view finds its window by this label, for the window's size and its input count.
  view->second->set_window_label(std::string(window_label));
  return ok_status();
}

Status GtkShell::open_uri_with_system(const std::string& uri) {
  GError* failure = nullptr;
  if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &failure)) {
    // The text is copied before the GError that owns it is freed.
    std::string message = failure != nullptr ? failure->message : "no program opens this address";
    if (failure != nullptr) g_error_free(failure);
    return error(message);
  }
  return ok_status();
}

void GtkShell::forget_window(const std::string& label) {
  auto found = windows_.find(label);
  if (found == windows_.end()) return;
  // The window object may be on the stack of its own signal handler: release it after this event.
  auto* released = found->second.release();
  // From here the label is free and lookups miss the window, though the object lives until the
  // idle source runs.
  windows_.erase(found);
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        delete static_cast<GtkBrowserWindow*>(data);
        return G_SOURCE_REMOVE;
      },
      released, nullptr);
}

// May be called from any thread and does not wait for the job.
void GtkShell::run_on_main(std::function<void()> job) {
  // Always an idle source, never g_main_context_invoke: that one runs the job inside this call when
  // called on the main thread.
  auto* heap = new std::function<void()>(std::move(job));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

void GtkShell::fire_exit_requested() {
  if (exit_requested_fired_) return;
  // Set before the hook runs, so a hook that asks for the exit again does not come back in here.
  exit_requested_fired_ = true;
  // The size of a window closed just now is on disk before the run is recorded as clean.
  window_state_.flush();
  if (hooks_.run_event) hooks_.run_event(*this, RunEvent::ExitRequested);
}

// A dialog the engine runs in a main loop of its own (the print dialog) would keep the program from
// ending until someone answers it: each open dialog is answered "cancel".
namespace {
void cancel_open_dialogs() {
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* item = toplevels; item != nullptr; item = item->next) {
    if (GTK_IS_DIALOG(item->data)) gtk_dialog_response(GTK_DIALOG(item->data), GTK_RESPONSE_CANCEL);
  }
  // Frees the list only; the windows in it are not owned here.
  g_list_free(toplevels);
}
}  // namespace

// Needs the application made by run. Dialogs are answered first so that their own loops can end,
// then the exit event goes out, and quitting makes g_application_run return to run, which sends
// the last event.
void GtkShell::request_exit() {
  assert_on_main_thread(*this);
  drop_file_dialogs();
  cancel_open_dialogs();
  fire_exit_requested();
  g_application_quit(G_APPLICATION(application_));
}

// No quit here: GTK's application ends its loop by itself once it has no window and no hold.
void GtkShell::on_last_window_gone() {
  drop_file_dialogs();
  cancel_open_dialogs();
  fire_exit_requested();
}

void GtkShell::on_window_removed(GtkWindow* window) {
  for (auto& [label, browser_window] : windows_) {
    if (browser_window->gtk_window() == window) {
      browser_window->on_removed();
      // Returns at once because on_removed may change windows_, which would leave this loop with
      // an invalid iterator.
      return;
    }
  }
}

void GtkShell::deliver_event(const EmittedEvent& event) {
  // The event is copied, since on another thread's call the job runs after this method has
  // returned. Windows are matched when the job runs, so one gone by then gets nothing.
  auto deliver = [this, event] {
    for (auto& [label, window] : windows_) {
      if (event.target == "*" || event.target == label) window->deliver_event(event.event, event.payload);
    }
  };
  if (is_main_thread()) {
    deliver();
  } else {
    run_on_main(deliver);
  }
}

namespace {

// The chrome's web process loads the module in "chrome-process" beside the program (built with it);
// without it the chrome runs the same, with the engine's default script compilers.
void use_chrome_process_module(WebKitWebContext* context) {
  auto folder = current_executable().parent_path() / "chrome-process";
  // With an error code, a folder that cannot be examined counts as missing instead of throwing.
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) {
    log_line("chrome process module not found in " + folder.string());
    return;
  }
  webkit_web_context_set_web_process_extensions_directory(context, folder.c_str());
}

}  // namespace

void GtkShell::on_activate() {
  // A repeated activate signal must not build the contexts and windows a second time.
  if (activated_) return;
  activated_ = true;
  g_application_hold(G_APPLICATION(application_));  // released once setup has shown a window
  // Blocking services (the credential store) refuse to run on this thread.
  set_main_thread_probe([this] { return is_main_thread(); });

  // The scheme and the module are set up before any window exists, so the chrome's web processes
  // start with both.
  chrome_context_ = webkit_web_context_new();
  register_app_scheme(*this, chrome_context_);
  use_chrome_process_module(chrome_context_);
  const auto& data_folder = config_.data_folder;
  // Without a cache home, the cache goes to a folder named after the application inside the data
  // folder, apart from the chrome's data in "chrome" beside it.
  auto cache_folder = cache_home().value_or(data_folder) / config_.application_id;
  chrome_session_ = webkit_network_session_new((data_folder / "chrome").c_str(), (cache_folder / "chrome").c_str());
  install_window_icon(config_, cache_folder / "icons");
  // Content web views sit inside the chrome's frame, with its 10-pixel corners.
  GtkCssProvider* css = gtk_css_provider_new();
  // Without a compositor a menu's shadow cannot be see-through and would draw as a black frame: such
  // displays get menus with a thin border instead.
  std::string styles = ".quorvane-content { border-radius: 10px; }";
  if (!gdk_display_is_composited(gdk_display_get_default())) {
    styles += " popover.menu > contents { box-shadow: none; border-radius: 0; border: 1px solid alpha(black, 0.25); }";
  }
  gtk_css_provider_load_from_data(css, styles.c_str(), -1);
  gtk_style_context_add_provider_for_display(gdk_display_get_default(), GTK_STYLE_PROVIDER(css),
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // The display keeps its own reference to the style provider.
  g_object_unref(css);

  // Runs before the configured windows are created; the setup hook below runs after them.
  if (hooks_.place_initial_state) hooks_.place_initial_state(*this);
  if (config_.automation_socket) start_automation_socket(*this, *config_.automation_socket);

  for (const auto& window_config : config_.windows) {
    if (auto created = create_window(window_config); !created)
      fatal("error while running the application: " + created.error());
  }
  if (hooks_.setup) {
    if (auto status = hooks_.setup(*this); !status) fatal("Failed to setup app: " + status.error());
  }
  // From here on only open windows, or holds taken elsewhere, keep the loop running.
  g_application_release(G_APPLICATION(application_));
}

int GtkShell::run() {
  // Non-unique: every start is a process of its own and is not handed to one already running.
  application_ = gtk_application_new(config_.application_id.c_str(), G_APPLICATION_NON_UNIQUE);
  g_signal_connect(application_, "activate",
                   G_CALLBACK(+[](GtkApplication*, gpointer data) { static_cast<GtkShell*>(data)->on_activate(); }),
                   this);
  g_signal_connect(application_, "window-removed",
                   G_CALLBACK(+[](GtkApplication* app, GtkWindow* window, gpointer data) {
                     auto* shell = static_cast<GtkShell*>(data);
                     shell->on_window_removed(window);
                     // GTK has already taken the window off its list when this handler runs, so an
                     // empty list means it was the last.
                     if (gtk_application_get_windows(app) == nullptr) shell->on_last_window_gone();
                   }),
                   this);
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(signal_number, on_exit_signal, this);

  // GApplication gets just this name, not the command line the process was started with; argv
  // needs writable characters, hence the array.
  char program[] = "quorvane";
  char* argv[] = {program, nullptr};
  int status = g_application_run(G_APPLICATION(application_), 1, argv);
  // Covers a loop that ended by another way; it does nothing if the event has already gone out,
  // which is why the window state is flushed again below.
  fire_exit_requested();
  window_state_.flush();
  if (hooks_.run_event) hooks_.run_event(*this, RunEvent::Exit);
  return status;
}

int run_application(ApplicationConfig config, ApplicationHooks hooks) {
  // Linked into the process once; the shell lives until the process ends.
  static GtkShell* shell = nullptr;
  // Comes before the shell, and so before the application and its web views are created.
  paint_in_memory_without_gpu();
  shell = new GtkShell(std::move(config), std::move(hooks));
  int status = shell->run();
  // _Exit runs no destructors or exit handlers and need not write buffered output, so the streams
  // are flushed here. This function therefore never returns to its caller.
  std::fflush(nullptr);
  // Threads of the worker pools may still run detached work: end without destroying shared state.
  std::_Exit(status);
}

}  // namespace qv::platform::gtk
