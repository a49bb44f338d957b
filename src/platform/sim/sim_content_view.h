// A content web view for unit tests: records what the core asks, and raises engine events on demand,
// in the order and on the thread the real engine raises them. The program's own navigations (navigate,
// reload, back, forward) go past the listener's navigation policy as the engine's do: after the
// address change, through the main loop, and in any case before the load starts.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/content_view.h"

namespace qv::platform::sim {

class SimShell;

// A permission request as the engine makes one: it records its answer; the first one counts.
class SimPermissionRequest : public PermissionRequest {
 public:
  enum class Answer { None, Allowed, Denied };
  explicit SimPermissionRequest(PermissionAsk ask) : ask_(std::move(ask)) {}
  const PermissionAsk& ask() const override { return ask_; }
  void allow() override {
    if (answer_ == Answer::None) answer_ = Answer::Allowed;
  }
  void deny() override {
    if (answer_ == Answer::None) answer_ = Answer::Denied;
  }
  Answer answer() const { return answer_; }

 private:
  PermissionAsk ask_;
  Answer answer_ = Answer::None;
};

class SimContentView : public ContentView {
 public:
  // A first address in `config` is navigated to at once, as the real view does while it is built.
  SimContentView(SimShell& shell, ContentViewConfig config, ContentViewListener& listener);

  const std::string& label() const override { return config_.label; }
  const ContentViewConfig& config() const override { return config_; }
  void navigate(const std::string& url) override;
  void reload() override;
  void stop() override;
  void go_back() override;
  void go_forward() override;
  bool can_go_back() const override;
  bool can_go_forward() const override;
  std::string current_url() const override;
  bool is_loading() const override;
  void set_bounds(Rect bounds) override;
  Rect bounds() const override;
  void set_visible(bool visible) override;
  bool is_visible() const override;
  void focus() override;
  void set_zoom(double zoom) override;
  void set_muted(bool muted) override;
  void evaluate(const std::string& script, std::function<void(Result<Json>)> done) override;
  void evaluate_in_page_scripts(const std::string& script, std::function<void(Result<Json>)> done) override;
  void toggle_inspector() override;
  bool inspector_open() const override { return inspector_open_; }
  Status print() override;
  // Recorded as "reset-permission {origin} {kind}".
  void reset_permission(const std::string& origin, const std::string& kind) override;
  // Recorded as "force dark"; fails with the message set by fail_force_dark.
  Status force_dark_color_scheme() override;
  void fail_force_dark(std::string message) { force_dark_failure_ = std::move(message); }

  // What the core asked, in order ("navigate https://a/", "reload", "stop", "back", ...).
  const std::vector<std::string>& operations() const { return operations_; }
  void set_window_label(std::string label) { config_.window_label = std::move(label); }
  // The answer that evaluations give (default: null). It arrives through the main loop, as the
  // engine's does: run the shell's main-thread jobs to see it.
  void set_evaluation_result(Result<Json> result) { evaluation_result_ = std::move(result); }
  // Answers evaluations in the page scripts' world instead of the fixed result: it gets the script and
  // the callback, and may answer at once, keep the callback to answer later, or never answer.
  using PageScriptResponder = std::function<void(const std::string& script, std::function<void(Result<Json>)> done)>;
  void set_page_script_responder(PageScriptResponder responder) { page_script_responder_ = std::move(responder); }

  // The next print fails with `message`.
  void fail_next_print(std::string message) { print_failure_ = std::move(message); }

  // Engine events, raised at once in the engine's order.
  NavigationDecision simulate_navigation_request(const NavigationRequest& request);
  // A whole navigation the page starts itself (a link, a script): the request, then, when the listener
  // allows it, the new address, load started, committed, the title when one is given, load finished.
  // As in the engine, a page that had a title loses it (an empty title) between start and commit.
  void simulate_load(const std::string& url, const std::string& title = "");
  // A navigation the page starts that fails before it commits: the request, the new address, load
  // started, the previous address again, load failed, load finished.
  void simulate_load_failure(const std::string& url, LoadError error);
  // The rest of the navigation under way (from navigate, reload, back or forward, whose address change
  // has been raised already): load started, committed, the title when one is given, load finished.
  // Nothing when no navigation is under way.
  void complete_navigation(const std::string& title = "");
  // The navigation under way fails before it commits: load started, the previous address again, load
  // failed, load finished.
  void fail_navigation(LoadError error);
  // The address changes inside the document (a fragment, history.pushState): no load events.
  void simulate_address_change(const std::string& url);
  void simulate_title(const std::string& title);
  void simulate_favicon(const std::optional<std::string>& url) { listener_.on_favicon_changed(label(), url); }
  void simulate_audio(bool playing) { listener_.on_audio_changed(label(), playing); }
  void simulate_page_message(const std::string& message) { listener_.on_page_message(label(), message); }
  // The page asked for a new window (window.open with or without a size, a link opened in a new window).
  void simulate_new_window(const NewWindowRequest& request) { listener_.on_new_window_requested(label(), request); }
  // The pending navigation's response is something the engine does not show: it becomes a download
  // and nothing commits.
  void simulate_download_navigation() {
    if (!pending_) return;
    std::string url = pending_->url;
    listener_.on_navigation_became_download(label(), url);
    fail_navigation(LoadError{"WebKitPolicyError", 102, "Frame load interrupted by policy change", true});
  }
  void simulate_crash();
  // The page asks for a capability; the request's page address is the view's address unless `ask`
  // names one. Answers the request, whose answer shows what the listener did with it.
  std::shared_ptr<SimPermissionRequest> simulate_permission_request(PermissionAsk ask);
  // Whether the listener lets the page at `url` start media by itself, as asked when a navigation is allowed.
  bool autoplay_allowed(const std::string& url) { return listener_.autoplay_allowed(label(), url); }

 private:
  // A navigation that has changed the address but not committed yet.
  struct Pending {
    std::string url;
    std::optional<std::size_t> history_index;  // back or forward: the entry it goes to
    bool allowed = false;                      // the navigation policy let it through
  };
  void begin_navigation(Pending pending);
  // Queues the policy's question for the pending navigation.
  void ask_policy_later();
  // Asks the policy about the pending navigation unless it was asked; a refused one is dropped and the
  // view goes back to the page it showed. Whether a navigation is still under way.
  bool pass_policy();
  std::string committed_url() const;
  void answer_later(std::function<void(Result<Json>)> done);

  SimShell& shell_;
  ContentViewConfig config_;
  ContentViewListener& listener_;
  std::vector<std::string> history_;  // committed pages, oldest first
  std::size_t position_ = 0;
  std::string active_url_;  // what current_url shows: a pending navigation's address too
  std::string title_;
  std::optional<Pending> pending_;
  bool loading_ = false;
  bool visible_ = false;
  Rect bounds_;
  Result<Json> evaluation_result_ = Json(nullptr);
  PageScriptResponder page_script_responder_;
  std::vector<std::string> operations_;
  bool inspector_open_ = false;
  std::string print_failure_;
  std::string force_dark_failure_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // for the main-loop jobs it queues
};

}  // namespace qv::platform::sim
