/*
 * Plays a web view for tests as a state machine around one pending navigation. A navigation from
 * the program changes active_url_ and raises the address event inside the call, then queues the
 * policy question on the shell's main loop. It stays pending until complete_navigation or
 * fail_navigation ends it, and these ask the policy first if the queued job has not run yet.
 * history_ and position_ change only on a commit or an address change inside the page, so a
 * refused or failed navigation falls back to them.
 */
#include "platform/sim/sim_content_view.h"

#include "platform/sim/sim_shell.h"

#include <utility>

namespace qv::platform::sim {

SimContentView::SimContentView(SimShell& shell, ContentViewConfig config, ContentViewListener& listener)
    : shell_(shell), config_(std::move(config)), listener_(listener) {
  // The first navigation calls the listener before this constructor returns.
  // SimShell::create_content_view stores the view only afterwards, so a listener that looks it up
  // by label during that first address change doesn't find it yet.
  if (!config_.url.empty()) navigate(config_.url);
}

void SimContentView::navigate(const std::string& url) {
  assert_on_main_thread(shell_);
  operations_.push_back("navigate " + url);
  begin_navigation(Pending{url, std::nullopt});
}

void SimContentView::reload() {
  assert_on_main_thread(shell_);
  operations_.push_back("reload");
  if (history_.empty()) return;
  // A reload keeps the address: no address change.
  pending_ = Pending{history_[position_], position_};
  // The pending entry carries position_ as its history index, so a commit stays on this entry and
  // keeps the forward ones.
  loading_ = true;
  ask_policy_later();
}

void SimContentView::stop() {
  assert_on_main_thread(shell_);
  operations_.push_back("stop");
  // If the policy has not been asked yet, fail_navigation asks it now; a refusal then drops the
  // navigation without load events.
  if (pending_) fail_navigation(LoadError{"WebKitNetworkError", 302, "Load request cancelled", true});
}

void SimContentView::go_back() {
  assert_on_main_thread(shell_);
  operations_.push_back("back");
  // Counts from the committed position_, not from a pending move: with three pages and position_
  // 2, two calls before a commit both aim at entry 1.
  if (position_ > 0 && !history_.empty()) begin_navigation(Pending{history_[position_ - 1], position_ - 1});
}

void SimContentView::go_forward() {
  assert_on_main_thread(shell_);
  operations_.push_back("forward");
  if (position_ + 1 < history_.size()) begin_navigation(Pending{history_[position_ + 1], position_ + 1});
}

bool SimContentView::can_go_back() const {
  assert_on_main_thread(shell_);
  return position_ > 0;
}

bool SimContentView::can_go_forward() const {
  assert_on_main_thread(shell_);
  return position_ + 1 < history_.size();
}

std::string SimContentView::current_url() const {
  assert_on_main_thread(shell_);
  return active_url_;
}

bool SimContentView::is_loading() const {
  assert_on_main_thread(shell_);
  return loading_;
}

void SimContentView::set_bounds(Rect bounds) {
  assert_on_main_thread(shell_);
  bounds_ = bounds;
}

Rect SimContentView::bounds() const {
  assert_on_main_thread(shell_);
  return bounds_;
}

void SimContentView::set_visible(bool visible) {
  assert_on_main_thread(shell_);
  visible_ = visible;
}

bool SimContentView::is_visible() const {
  assert_on_main_thread(shell_);
  return visible_;
}

void SimContentView::focus() {
  assert_on_main_thread(shell_);
  operations_.push_back("focus");
}

void SimContentView::set_zoom(double zoom) {
  assert_on_main_thread(shell_);
  config_.zoom = zoom;
}

void SimContentView::set_muted(bool muted) {
  assert_on_main_thread(shell_);
  config_.muted = muted;
}

void SimContentView::evaluate(const std::string& script, std::function<void(Result<Json>)> done) {
  assert_on_main_thread(shell_);
  operations_.push_back("evaluate " + script);
  answer_later(std::move(done));
}

Status SimContentView::force_dark_color_scheme() {
  assert_on_main_thread(shell_);
  operations_.push_back("force dark");
  // Stays set for later calls until it is changed, unlike print's failure, which one call uses up.
  if (!force_dark_failure_.empty()) return error(force_dark_failure_);
  return ok_status();
}

void SimContentView::evaluate_in_page_scripts(const std::string& script, std::function<void(Result<Json>)> done) {
  assert_on_main_thread(shell_);
  operations_.push_back("evaluate in page scripts " + script);
  if (page_script_responder_) {
    page_script_responder_(script, std::move(done));
    return;
  }
  answer_later(std::move(done));
}

void SimContentView::toggle_inspector() {
  assert_on_main_thread(shell_);
  inspector_open_ = !inspector_open_;
  operations_.push_back(inspector_open_ ? "open inspector" : "close inspector");
}

Status SimContentView::print() {
  assert_on_main_thread(shell_);
  // Taking the message out clears it, so it fails one print; that print isn't recorded.
  if (!print_failure_.empty()) return error(std::exchange(print_failure_, {}));
  operations_.push_back("print");
  return ok_status();
}

void SimContentView::answer_later(std::function<void(Result<Json>)> done) {
  // The result is copied now, so a later set_evaluation_result doesn't alter an answer already
  // queued. The job holds nothing of the view and still answers after the view is destroyed.
  shell_.run_on_main([done = std::move(done), result = evaluation_result_] { done(result); });
}

void SimContentView::begin_navigation(Pending pending) {
  // Replaces a navigation that is still pending, which then ends without load events.
  pending_ = std::move(pending);
  loading_ = true;
  active_url_ = pending_->url;
  // The engine shows the new address before the load starts, inside the call that asked for it.
  listener_.on_address_changed(label(), active_url_);
  ask_policy_later();
}

void SimContentView::ask_policy_later() {
  // The shell may destroy the view before the job runs. The weak pointer expires together with
  // alive_, and the job then leaves `this` untouched.
  shell_.run_on_main([this, alive = std::weak_ptr<bool>(alive_)] {
    if (!alive.expired()) pass_policy();
  });
}

bool SimContentView::pass_policy() {
  // Several jobs can be queued before one navigation ends, and a job can come after its end. The
  // allowed flag keeps the listener from being asked again; with nothing pending the answer is
  // false.
  if (!pending_ || pending_->allowed) return pending_.has_value();
  // The engine does not tell the main frame's navigations from a subframe's here.
  NavigationRequest request{pending_->url, false, false, false};
  if (listener_.on_navigation_requested(label(), request) == NavigationDecision::Allow) {
    pending_->allowed = true;
    return true;
  }
  pending_.reset();
  loading_ = false;
  std::string shown = committed_url();
  // A refused reload normally shows the committed address already, so it raises no address event.
  if (active_url_ != shown) {
    active_url_ = shown;
    listener_.on_address_changed(label(), active_url_);
  }
  return false;
}

std::string SimContentView::committed_url() const { return history_.empty() ? std::string() : history_[position_]; }

NavigationDecision SimContentView::simulate_navigation_request(const NavigationRequest& request) {
  return listener_.on_navigation_requested(label(), request);
}

void SimContentView::simulate_load(const std::string& url, const std::string& title) {
  // A navigation the page starts asks before anything changes, so a refusal leaves address and
  // history as they were. Its Pending is created as allowed, and complete_navigation doesn't ask a
  // second time.
  if (simulate_navigation_request(NavigationRequest{url, true, false, false}) == NavigationDecision::Deny) return;
  begin_navigation(Pending{url, std::nullopt, true});
  complete_navigation(title);
}

void SimContentView::simulate_load_failure(const std::string& url, LoadError error) {
  if (simulate_navigation_request(NavigationRequest{url, true, false, false}) == NavigationDecision::Deny) return;
  begin_navigation(Pending{url, std::nullopt, true});
  fail_navigation(std::move(error));
}

void SimContentView::complete_navigation(const std::string& title) {
  if (!pass_policy()) return;
  // Moved out and cleared before the first load event, so pending_ is free if the listener starts
  // another navigation from its handler.
  Pending pending = std::move(*pending_);
  pending_.reset();
  listener_.on_load_started(label(), pending.url);
  if (!title_.empty()) simulate_title("");
  if (pending.history_index) {
    position_ = *pending.history_index;
  } else {
    // A new page drops the forward entries: [a, b, c] at position_ 1 is cut to [a, b] and becomes
    // [a, b, d] with position_ 2.
    if (!history_.empty()) history_.resize(position_ + 1);
    history_.push_back(pending.url);
    position_ = history_.size() - 1;
  }
  active_url_ = pending.url;
  listener_.on_load_committed(label(), active_url_);
  if (!title.empty()) simulate_title(title);
  loading_ = false;
  listener_.on_load_finished(label(), active_url_);
}

void SimContentView::fail_navigation(LoadError error) {
  if (!pass_policy()) return;
  Pending pending = std::move(*pending_);
  pending_.reset();
  listener_.on_load_started(label(), pending.url);
  // Nothing committed: the engine goes back to the page it showed before.
  active_url_ = committed_url();
  if (active_url_ != pending.url) listener_.on_address_changed(label(), active_url_);
  loading_ = false;
  listener_.on_load_failed(label(), pending.url, error);
  listener_.on_load_finished(label(), active_url_);
}

void SimContentView::simulate_address_change(const std::string& url) {
  if (history_.empty()) {
    history_.push_back(url);
  } else {
    // Rewrites the current entry in place, so the ways back and forward stay as they are.
    history_[position_] = url;
  }
  active_url_ = url;
  listener_.on_address_changed(label(), url);
}

void SimContentView::simulate_title(const std::string& title) {
  title_ = title;
  listener_.on_title_changed(label(), title);
}

void SimContentView::simulate_crash() {
  // The pending navigation goes without load events and the address falls back without an address
  // event. History stays, so a later reload still has its page.
  pending_.reset();
  loading_ = false;
  active_url_ = committed_url();
  listener_.on_web_process_crashed(label());
}

void SimContentView::reset_permission(const std::string& origin, const std::string& kind) {
  assert_on_main_thread(shell_);
  operations_.push_back("reset-permission " + origin + " " + kind);
}

std::shared_ptr<SimPermissionRequest> SimContentView::simulate_permission_request(PermissionAsk ask) {
  if (ask.page_url.empty()) ask.page_url = current_url();
  // The listener and the test share one request object, so an answer given later also shows
  // through the returned pointer.
  auto request = std::make_shared<SimPermissionRequest>(std::move(ask));
  listener_.on_permission_requested(label(), request);
  return request;
}

}  // namespace qv::platform::sim
