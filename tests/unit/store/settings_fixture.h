// A profile's store on a sim shell whose "main" chrome listens, for the settings commands and the
// first-run window: what the chromes were told, and "settings.json" as written.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/sim/sim_shell.h"
#include "store/profile_folder.h"
#include "store/store.h"
#include "support/listening_chrome.h"
#include "util/json.h"

namespace qv::store::store_testing {

class SettingsTest : public ProfileFolderTest {
 protected:
  void SetUp() override {
    ProfileFolderTest::SetUp();
    store_ = load_store(folder());
    shell_.manage(store_);
    open_windows();
  }
  virtual void open_windows() { qv::testing::open_listening_chrome(shell_); }
  Store& store() { return *store_; }
  void settle() const override { store_->flush_saves(); }
  platform::sim::SimShell& shell() { return shell_; }
  // Each event as "<target> <name>", in the order sent.
  std::vector<std::string> event_names() const {
    std::vector<std::string> names;
    for (const auto& event : shell_.emitted_events()) names.push_back(event.target + " " + event.event);
    return names;
  }
  Json file() const { return *parse_json_strict(read("settings.json")); }

 private:
  platform::sim::SimShell shell_;
  std::shared_ptr<Store> store_;
};

}  // namespace qv::store::store_testing
