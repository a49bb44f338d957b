/*
 * Reads, checks and writes the record of a run, and guards the in-memory copies with locks. On a
 * start, `read_run_file` gives a reading, `previous_run_from` reduces it to what the program
 * needs, and `keep_unreadable_run_file_aside` must then return true before `write_run_file`
 * replaces the file. The reading keeps "no record" apart from "unreadable record", and both lead
 * to an unknown previous run.
 */
#include "app/run_record.h"

#include "util/atomic_write.h"
#include "util/damaged_file.h"
#include "util/environment.h"
#include "util/text.h"

namespace qv::app {

// This spelling goes into the file and must match the words in `read_run_outcome`, or a written
// record would not be read back. `run_outcome_name` may change freely from it.
std::string_view run_outcome_text(RunOutcome outcome) {
  switch (outcome) {
    case RunOutcome::Clean: return "clean";
    case RunOutcome::Unclean: return "unclean";
    default: return "unknown";
  }
}

std::string_view run_outcome_name(RunOutcome outcome) {
  switch (outcome) {
    case RunOutcome::Clean: return "Clean";
    case RunOutcome::Unclean: return "Unclean";
    default: return "Unknown";
  }
}

void RunStateHandle::fill(PreviousRun previous) {
  std::lock_guard guard(lock_);
  previous_ = std::move(previous);
}

std::optional<PreviousRun> RunStateHandle::copy() const {
  // The copy is made before the lock is released, so a later `fill` cannot alter what the caller
  // holds.
  std::lock_guard guard(lock_);
  return previous_;
}

std::optional<RunState> ManagedRunState::take() {
  std::lock_guard guard(lock_);
  auto taken = std::move(state_);
  // Moving from an optional leaves it engaged, with a moved-from value inside. Without this reset
  // a second call would return a hollow `RunState` instead of none.
  state_.reset();
  return taken;
}

void write_run_outcome_field(Json& object, RunOutcome outcome) { object["outcome"] = run_outcome_text(outcome); }

std::string serialize_run_file(const RunFile& record) {
  Json object = Json::object();
  write_run_outcome_field(object, record.outcome);
  // A missing version is written as null, which `read_optional_version` accepts as none on the way
  // back.
  object["version"] = json_or_null(record.version);
  object["started_version"] = json_or_null(record.started_version);
  return to_compact_text(object);
}

void write_run_file(const std::filesystem::path& path, const RunFile& record) {
  (void)write_json_atomically(path, serialize_run_file(record));
}

bool keep_unreadable_run_file_aside(const std::filesystem::path& path, const RunFileReading& reading) {
  if (std::holds_alternative<RunFile>(reading)) return true;
  // `NoRecord` does not tell a missing file from one that could not be read, so both are passed on
  // here, as is an unreadable record.
  return keep_damaged_file_aside(path).ok();
}

std::optional<RunOutcome> read_run_outcome(const Json& value) {
  auto from_word = [](const std::string& word) -> std::optional<RunOutcome> {
    if (word == "unknown") return RunOutcome::Unknown;
    if (word == "clean") return RunOutcome::Clean;
    if (word == "unclean") return RunOutcome::Unclean;
    return std::nullopt;
  };
  if (value.is_string()) return from_word(value.get<std::string>());
  // {"clean": null} gives Clean, while {"clean": 1} and an object of two members are refused. The
  // size test also makes `begin()` valid to read.
  if (value.is_object() && value.size() == 1 && value.begin().value().is_null()) return from_word(value.begin().key());
  return std::nullopt;
}

namespace {

// A version member: missing or null gives none; otherwise it must be a string.
bool read_optional_version(const Json& value, std::optional<std::string>& out) {
  if (value.is_null()) return true;
  // On a wrong type `out` stays as it was, and the caller turns false into an `UnreadableRecord`.
  if (!value.is_string()) return false;
  out = value.get<std::string>();
  return true;
}

}  // namespace

// Accepts two shapes: an object read by member name, and an array read by position. In an object
// only "outcome" is required and unknown members are ignored; an array needs its first two places.
// One bad value rejects the whole record, so no half-filled `RunFile` is returned.
RunFileReading parse_run_file(std::string_view text) {
  auto parsed = parse_json_strict(text);
  if (!parsed) return UnreadableRecord{parsed.error()};
  const Json& value = *parsed;
  RunFile record;
  if (value.is_object()) {
    // Tested first because indexing a const object with a missing key is not allowed.
    if (!value.contains("outcome")) return UnreadableRecord{missing_field("outcome")};
    auto outcome = read_run_outcome(value["outcome"]);
    if (!outcome) return UnreadableRecord{"unknown outcome"};
    record.outcome = *outcome;
    if (value.contains("version") && !read_optional_version(value["version"], record.version)) {
      return UnreadableRecord{invalid_type(value["version"], "a string")};
    }
    if (value.contains("started_version") && !read_optional_version(value["started_version"], record.started_version)) {
      return UnreadableRecord{invalid_type(value["started_version"], "a string")};
    }
    return record;
  }
  if (value.is_array()) {
    // ["clean", "1.0"] is valid and leaves `started_version` empty; ["clean"] is too short and is
    // refused.
    if (value.size() < 2 || value.size() > 3) return UnreadableRecord{"invalid length " + std::to_string(value.size())};
    auto outcome = read_run_outcome(value[0]);
    if (!outcome) return UnreadableRecord{"unknown outcome"};
    record.outcome = *outcome;
    if (!read_optional_version(value[1], record.version)) return UnreadableRecord{invalid_type(value[1], "a string")};
    if (value.size() == 3 && !read_optional_version(value[2], record.started_version)) {
      return UnreadableRecord{invalid_type(value[2], "a string")};
    }
    return record;
  }
  return UnreadableRecord{invalid_type(value, "struct RunFile")};
}

RunFileReading read_run_file(const std::filesystem::path& path) {
  auto text = read_profile_file(path);
  if (!text || !is_valid_utf8(*text)) return NoRecord{};
  return parse_run_file(*text);
}

PreviousRun read_previous_run(const RunStateHandle& handle) { return handle.copy().value_or(PreviousRun{}); }

PreviousRun previous_run_from(const RunFileReading& reading) {
  PreviousRun previous;
  // The other two readings keep the defaults: no version and Unknown.
  if (const auto* record = std::get_if<RunFile>(&reading)) {
    previous.outcome = record->outcome;
    // A record with version "1.0" and started_version "1.1" gives "1.1", the version that made
    // that run. Only without a started_version does "1.0" stand in.
    previous.version = record->started_version ? record->started_version : record->version;
  }
  return previous;
}

}  // namespace qv::app
