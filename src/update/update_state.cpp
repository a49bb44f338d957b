/*
 * Joins the outcome of the last update check, the stored policy and the running build's version
 * into one UpdateState, then writes that state as JSON. snapshot_update_state copies what it needs
 * into the struct, so write_update_state can run later without the policy or the runtime. The
 * channel comes from current_update_version, which weighs the recorded install against the build.
 * The status is a variant, and write_update_status chooses the JSON members by the alternative it
 * holds.
 */
#include "update/update_state.h"

#include "context/identity.h"
#include "update/release_choice.h"
#include "update/update_settings.h"

namespace qv::update {
namespace {

std::string_view problem_word(UpdateProblem problem) {
  switch (problem) {
    case UpdateProblem::Unreachable: return "unreachable";
    case UpdateProblem::Unreadable: return "unreadable";
    case UpdateProblem::Untrusted: return "untrusted";
  }
  // Reached only by a value that matches no case above; it then reads as an unreadable answer.
  return "unreadable";
}

Json status_with_version(std::string_view kind, const Version& version) {
  Json status = Json::object();
  status["kind"] = kind;
  status["version"] = version_text(version);
  return status;
}

}  // namespace

std::string_view problem_name(UpdateProblem problem) {
  switch (problem) {
    case UpdateProblem::Unreachable: return "Unreachable";
    case UpdateProblem::Unreadable: return "Unreadable";
    case UpdateProblem::Untrusted: return "Untrusted";
  }
  return "Unreadable";
}

// With a build of 1.1.0 and a recorded install of 1.2.0 this gives 1.2.0; with a build of 1.3.0 it
// gives 1.3.0. A build text that does not parse leaves the recorded version, if there is one.
std::optional<Version> current_update_version(const UpdatePolicy& policy) {
  std::optional<Version> built = parse_version(running_version());
  // A recorded install older than the running build is stale (the program was replaced by other means):
  // offering releases against it would offer a step backwards.
  if (policy.installed_version && (!built || *built < *policy.installed_version)) return policy.installed_version;
  return built;
}

UpdateState snapshot_update_state(const UpdatePolicy& policy, const UpdateRuntime& runtime) {
  UpdateState state;
  std::optional<Version> current = current_update_version(policy);
  // The channel follows the version chosen above, which may be a recorded install, while
  // current_version below is the running build's own text.
  state.channel = current ? derived_channel(*current) : UpdateChannel::Stable;
  state.current_version = std::string(running_version());
  // Keep this load ahead of the status: the other way round, a snapshot could pair the old status
  // with a check that already reads as finished.
  state.checking = runtime.checking.load();
  state.status = runtime.status();
  state.auto_check = policy.auto_check;
  state.last_checked = policy.last_checked;
  return state;
}

Json write_update_status(const UpdateStatus& status) {
  // One overload per alternative of UpdateStatus: std::visit does not compile when an alternative
  // has no overload that takes it. "kind" tells the reader which other members to expect.
  struct Writer {
    Json operator()(const StatusUnknown&) const { return Json{{"kind", "unknown"}}; }
    Json operator()(const StatusUpToDate&) const { return Json{{"kind", "upToDate"}}; }
    Json operator()(const StatusAvailable& available) const {
      const OfferedRelease& release = available.release;
      Json out = status_with_version("available", release.version);
      out["notes"] = json_or_null(release.notes);
      out["released"] = json_or_null(release.released);
      out["signed"] = release.signed_artifact;
      out["installable"] = release.installable;
      out["reboot"] = release.reboot;
      return out;
    }
    Json operator()(const StatusNotForThisPlatform& s) const {
      return status_with_version("notForThisPlatform", s.version);
    }
    Json operator()(const StatusCannotInstall& s) const { return status_with_version("cannotInstall", s.version); }
    Json operator()(const StatusSkipped& s) const { return status_with_version("skipped", s.version); }
    Json operator()(const StatusFailed& failed) const {
      Json out = Json::object();
      out["kind"] = "failed";
      // The lower-case word belongs to the JSON form; problem_name gives the capitalised one.
      out["problem"] = problem_word(failed.problem);
      out["detail"] = failed.detail;
      return out;
    }
  };
  return std::visit(Writer{}, status);
}

Json write_update_state(const UpdateState& state) {
  Json out = Json::object();
  out["currentVersion"] = state.current_version;
  out["channel"] = channel_word(state.channel);
  out["autoCheck"] = state.auto_check;
  out["checking"] = state.checking;
  out["lastChecked"] = json_or_null(state.last_checked);
  out["status"] = write_update_status(state.status);
  return out;
}

}  // namespace qv::update
