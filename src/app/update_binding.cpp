/*
 * Gives the updater callbacks through which it reads the update policy and writes its results into
 * the store's settings.
 */
#include "app/update_binding.h"

#include "store/settings.h"
#include "update/pending_update.h"

namespace qv::app {

// The callbacks hold the store by reference, so the store must outlive the returned access and its
// copies.
update::PolicyAccess make_policy_access(store::Store& store) {
  update::PolicyAccess access;
  access.copy = [&store] { return store::store_update_policy(store); };
  access.set_device_id = [&store](const std::string& id) {
    store::change_settings(store, [&](store::SettingsFile& s) { s.update.device_id = id; });
  };
  access.set_last_checked = [&store](std::uint64_t when) {
    store::change_settings(store, [&](store::SettingsFile& s) { s.update.last_checked = when; });
  };
  return access;
}

void complete_pending_update(store::Store& store, const std::filesystem::path& data_folder,
                             const std::filesystem::path& executable) {
  update::complete_pending_update(data_folder, executable,
                                  [&store](const update::Version& version, const std::string& sha256) {
                                    // Version and hash are assigned in one change, under one hold
                                    // of the settings lock, so no save can pair the new version
                                    // with the old hash.
                                    store::change_settings(store, [&](store::SettingsFile& s) {
                                      s.update.installed_version = version;
                                      s.update.installed_sha256 = sha256;
                                    });
                                  });
}

}  // namespace qv::app
