// The release notes built into the program and whether the user has seen them.
#pragma once

#include <optional>
#include <string>

#include "util/json.h"

namespace qv::update {

// The notes, built afresh on each call: {"version","notesVersion","released","name","summary","patch",
// "sections":[{"title","blurb","icon","items"}]}.
Json built_in_release_notes();

// The notes' "notesVersion".
std::string release_notes_version();

// {"currentVersion","notesVersion","seenVersion","updated","unseen"}: `updated` when the previous run's
// version text is known and differs byte for byte from this build's; `unseen` unless `seen` equals the
// notes' version byte for byte.
Json whats_new_state(const std::optional<std::string>& seen, const std::optional<std::string>& previous_version);

}  // namespace qv::update
