// The updater's reach into the profile: the policy access placed in the managed state, and the
// completion at start of an update the previous run installed.
#pragma once

#include <filesystem>

#include "platform/shell.h"
#include "store/store.h"
#include "update/update_check.h"

namespace qv::app {

// Reads and sets the store's update policy; each setter assigns under the settings lock, then saves.
update::PolicyAccess make_policy_access(store::Store& store);

// Runs the hand-over of a pending update against the running executable; silent whatever happens.
void complete_pending_update(store::Store& store, const std::filesystem::path& data_folder,
                             const std::filesystem::path& executable);

}  // namespace qv::app
