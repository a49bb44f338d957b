// The run record: whether each run ended cleanly, kept in "run.json" of the data folder. A run writes
// "unclean" at start and "clean" at an ordinary exit; a crash or a kill leaves "unclean" behind.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "util/json.h"

namespace qv::app {

enum class RunOutcome : std::uint8_t { Unknown = 0, Clean = 1, Unclean = 2 };

// "unknown", "clean", "unclean".
std::string_view run_outcome_text(RunOutcome outcome);
// "Unknown", "Clean", "Unclean", for log lines.
std::string_view run_outcome_name(RunOutcome outcome);

// The content of "run.json", members in this order.
struct RunFile {
  RunOutcome outcome = RunOutcome::Unknown;
  std::optional<std::string> version;          // the version of the run before the recorded one
  std::optional<std::string> started_version;  // the version that made the recorded run
  bool operator==(const RunFile&) const = default;
};

// This run's record, held until the first exit event takes it.
struct RunState {
  std::filesystem::path path;
  std::string started_version;
  std::optional<std::string> version;
};

// What this run knows of the one before it.
struct PreviousRun {
  std::optional<std::string> version;
  RunOutcome outcome = RunOutcome::Unknown;
};

// Managed: the previous run, filled once by the setup step.
class RunStateHandle {
 public:
  void fill(PreviousRun previous);
  std::optional<PreviousRun> copy() const;

 private:
  mutable std::mutex lock_;
  std::optional<PreviousRun> previous_;
};

// Managed: this run's `RunState` until the exit handler takes it.
class ManagedRunState {
 public:
  explicit ManagedRunState(std::optional<RunState> state) : state_(std::move(state)) {}
  std::optional<RunState> take();

 private:
  std::mutex lock_;
  std::optional<RunState> state_;
};

struct NoRecord {};
struct UnreadableRecord {
  std::string reason;
};
using RunFileReading = std::variant<RunFile, NoRecord, UnreadableRecord>;

// Compact JSON: no white space, no line end, members outcome, version, started_version.
std::string serialize_run_file(const RunFile& record);
// Writes the record whole (temporary file and rename); every failure is ignored.
void write_run_file(const std::filesystem::path& path, const RunFile& record);
// No record when the file cannot be read as UTF-8 text or is larger than any profile file a start
// reads (kMaxProfileFileBytes); unreadable when the text is no valid record.
RunFileReading read_run_file(const std::filesystem::path& path);
RunFileReading parse_run_file(std::string_view text);
// Before this run's record replaces "run.json": when a file is there but `reading` gave no record
// from it (no access, not UTF-8, too large, a folder) or an unreadable one, it is kept aside as
// "run.json.corrupt-<ms>". False when it could not be moved (the record must then not be written).
bool keep_unreadable_run_file_aside(const std::filesystem::path& path, const RunFileReading& reading);

// Reads an outcome: "unknown", "clean" or "unclean" (exact case), or a one-member object with that
// name and a null value.
std::optional<RunOutcome> read_run_outcome(const Json& value);
// Sets the member "outcome" of `object` to the outcome's text.
void write_run_outcome_field(Json& object, RunOutcome outcome);

// A copy of the previous run, or the default (no version, Unknown) while the handle is empty.
PreviousRun read_previous_run(const RunStateHandle& handle);

// The previous run derived from what `read_run_file` gave: started_version wins over version.
PreviousRun previous_run_from(const RunFileReading& reading);

inline constexpr std::string_view kUnreadableRunRecordLine =
    "quorvane: could not read the previous run's record; treating it as unknown";

}  // namespace qv::app
