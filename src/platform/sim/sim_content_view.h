// A content web view for unit tests: records what the core asks, and raises engine events on demand.
#pragma once

#include <string>
#include <vector>

#include "platform/content_view.h"

namespace qv::platform::sim {

class SimContentView : public ContentView {
 public:
  SimContentView(ContentViewConfig config, ContentViewListener& listener);

  const std::string& label() const override { return config_.label; }
  const ContentViewConfig& config() const override { return config_; }
  void navigate(const std::string& url) override;
  void reload() override { operations_.push_back("reload"); }
  void stop() override;
  void go_back() override;
  void go_forward() override;
  bool can_go_back() const override { return position_ > 0; }
  bool can_go_forward() const override { return position_ + 1 < history_.size(); }
  std::string current_url() const override { return history_.empty() ? std::string() : history_[position_]; }
  bool is_loading() const override { return loading_; }
  void set_bounds(Rect bounds) override { bounds_ = bounds; }
  Rect bounds() const override { return bounds_; }
  void set_visible(bool visible) override { visible_ = visible; }
  bool is_visible() const override { return visible_; }
  void focus() override { operations_.push_back("focus"); }
  void set_zoom(double zoom) override { config_.zoom = zoom; }
  void set_muted(bool muted) override { config_.muted = muted; }
  void evaluate(const std::string& script, std::function<void(Result<Json>)> done) override;
  void evaluate_in_page_scripts(const std::string& script, std::function<void(Result<Json>)> done) override;

  // What the core asked, in order ("navigate https://a/", "reload", "stop", "back", ...).
  const std::vector<std::string>& operations() const { return operations_; }
  void set_window_label(std::string label) { config_.window_label = std::move(label); }
  void set_evaluation_result(Result<Json> result) { evaluation_result_ = std::move(result); }
  // Answers evaluations in the page scripts' world instead of the fixed result: it gets the script and
  // the callback, and may answer at once, keep the callback to answer later, or never answer.
  using PageScriptResponder =
      std::function<void(const std::string& script, std::function<void(Result<Json>)> done)>;
  void set_page_script_responder(PageScriptResponder responder) { page_script_responder_ = std::move(responder); }

  // Engine events. A navigation the listener denies does not change the address.
  NavigationDecision simulate_navigation_request(const NavigationRequest& request);
  // A whole successful load of `url`: request, start, commit, address, finish.
  void simulate_load(const std::string& url, const std::string& title = "");
  void simulate_load_failure(const std::string& url, LoadError error);
  void simulate_title(const std::string& title) { listener_.on_title_changed(label(), title); }
  void simulate_favicon(const std::optional<std::string>& url) { listener_.on_favicon_changed(label(), url); }
  void simulate_audio(bool playing) { listener_.on_audio_changed(label(), playing); }
  void simulate_page_message(const std::string& message) { listener_.on_page_message(label(), message); }
  void simulate_address_change(const std::string& url);
  void simulate_crash() { listener_.on_web_process_crashed(label()); }

 private:
  ContentViewConfig config_;
  ContentViewListener& listener_;
  std::vector<std::string> history_;
  std::size_t position_ = 0;
  bool loading_ = false;
  bool visible_ = false;
  Rect bounds_;
  Result<Json> evaluation_result_ = Json(nullptr);
  PageScriptResponder page_script_responder_;
  std::vector<std::string> operations_;
};

}  // namespace qv::platform::sim
