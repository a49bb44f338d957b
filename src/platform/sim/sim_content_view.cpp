#include "platform/sim/sim_content_view.h"

namespace qv::platform::sim {

SimContentView::SimContentView(ContentViewConfig config, ContentViewListener& listener)
    : config_(std::move(config)), listener_(listener) {
  if (!config_.url.empty()) operations_.push_back("navigate " + config_.url);
}

void SimContentView::navigate(const std::string& url) {
  operations_.push_back("navigate " + url);
  loading_ = true;
}

void SimContentView::stop() {
  operations_.push_back("stop");
  loading_ = false;
}

void SimContentView::go_back() {
  operations_.push_back("back");
  if (position_ > 0) {
    --position_;
    listener_.on_address_changed(label(), history_[position_]);
  }
}

void SimContentView::go_forward() {
  operations_.push_back("forward");
  if (position_ + 1 < history_.size()) {
    ++position_;
    listener_.on_address_changed(label(), history_[position_]);
  }
}

void SimContentView::evaluate(const std::string& script, std::function<void(Result<Json>)> done) {
  operations_.push_back("evaluate " + script);
  done(evaluation_result_);
}

void SimContentView::evaluate_in_page_scripts(const std::string& script, std::function<void(Result<Json>)> done) {
  operations_.push_back("evaluate in page scripts " + script);
  if (page_script_responder_) {
    page_script_responder_(script, std::move(done));
    return;
  }
  done(evaluation_result_);
}

NavigationDecision SimContentView::simulate_navigation_request(const NavigationRequest& request) {
  return listener_.on_navigation_requested(label(), request);
}

void SimContentView::simulate_address_change(const std::string& url) {
  if (history_.empty()) {
    history_.push_back(url);
  } else {
    history_[position_] = url;
  }
  listener_.on_address_changed(label(), url);
}

void SimContentView::simulate_load(const std::string& url, const std::string& title) {
  if (simulate_navigation_request(NavigationRequest{url, true, false, false}) == NavigationDecision::Deny) return;
  loading_ = true;
  listener_.on_load_started(label(), url);
  if (!history_.empty()) history_.resize(position_ + 1);
  history_.push_back(url);
  position_ = history_.size() - 1;
  listener_.on_load_committed(label(), url);
  listener_.on_address_changed(label(), url);
  if (!title.empty()) listener_.on_title_changed(label(), title);
  loading_ = false;
  listener_.on_load_finished(label(), url);
}

void SimContentView::simulate_load_failure(const std::string& url, LoadError error) {
  loading_ = true;
  listener_.on_load_started(label(), url);
  loading_ = false;
  listener_.on_load_failed(label(), url, error);
}

}  // namespace qv::platform::sim
