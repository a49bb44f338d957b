/*
 * Answers the commands about updates and release notes. The update commands answer the update
 * state after doing their work, so the chrome can redraw from any of them. The release-notes
 * commands rest on two facts: the notes version last marked as seen, kept in the settings, and the
 * version of the previous run.
 */
#include "app/handlers/handlers.h"
#include "app/run_record.h"
#include "store/settings.h"
#include "update/update_check.h"
#include "update/update_install.h"
#include "update/whats_new.h"
#include "util/white_space.h"

namespace qv::app::handlers {
namespace {

Json current_state(CommandCall& call) {
  return update::write_update_state(update::current_update_state(call.update_parts()));
}

Json whats_new_answer(CommandCall& call) {
  auto& store = call.store();
  // The lambda returns a copy, so `seen` stays valid after the access to the settings has ended.
  std::optional<std::string> seen = store.settings.with([](store::SettingsFile& s) { return s.whats_new_seen; });
  std::optional<PreviousRun> previous = call.previous_run().copy();
  // A handle not yet filled and a previous run without a known version both give no version here.
  return update::whats_new_state(seen, previous ? previous->version : std::nullopt);
}

}  // namespace

Result<Json> get_update_state(CommandCall& call) { return current_state(call); }

Result<Json> check_for_updates(CommandCall& call) {
  // The client lives only for this command, and the check borrows it, so the check has to finish
  // before the handler returns.
  platform::http::CurlHttpClient client;
  // An empty result means that this call produced no state of its own; the current one is answered
  // instead of an error.
  if (auto state = update::run_update_check(call.update_parts(), client, update::configured_update_service()))
    return update::write_update_state(*state);
  return current_state(call);
}

Result<Json> install_update(CommandCall& call) {
  auto state = update::install_update(call.update_parts());
  if (!state) return Error{state.error()};
  return update::write_update_state(*state);
}

Result<Json> set_update_auto_check(CommandCall& call, bool enabled) {
  auto& store = call.store();
  store::store_set_update_auto_check(store, enabled);
  // Saved after the setter, because `save_settings` gets only the store and writes what it finds
  // there.
  store::save_settings(store);
  return current_state(call);
}

Result<Json> skip_update_version(CommandCall& call, std::string version) {
  // Parsed before anything is stored, so text that is no version leaves the earlier skipped
  // version in place. The parsed version is kept, not the caller's text.
  auto parsed = update::parse_version(version);
  if (!parsed) return error(update::not_a_version_message(version));
  store::store_set_skipped_version(call.store(), std::move(*parsed));
  return current_state(call);
}

Result<Json> forget_skipped_update(CommandCall& call) {
  // There is one skipped version at most, so storing none is enough to forget it.
  store::store_set_skipped_version(call.store(), std::nullopt);
  return current_state(call);
}

Result<Json> whats_new_release(CommandCall&) { return update::built_in_release_notes(); }

Result<Json> whats_new_state(CommandCall& call) { return whats_new_answer(call); }

Result<Json> mark_whats_new_seen(CommandCall& call) {
  const std::string notes_version(trim_white_space(update::release_notes_version()));
  // Without a notes version nothing is stored, so an earlier mark is not overwritten with empty
  // text. The answer is built after the change and already reflects it.
  if (!notes_version.empty()) {
    store::change_settings(call.store(), [&](store::SettingsFile& s) { s.whats_new_seen = notes_version; });
  }
  return whats_new_answer(call);
}

}  // namespace qv::app::handlers
