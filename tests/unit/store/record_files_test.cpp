/*
 * Tests the readers of the history, bookmarks, downloads and closed tabs files against one table
 * of JSON texts. Each row's text is parsed, handed to its reader through outcome_of, and the
 * answer compared as a plain string. A row therefore expects either "ok" or the exact error text.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "store/bookmarks_file.h"
#include "store/closed_tabs_file.h"
#include "store/downloads_file.h"
#include "store/history_file.h"

namespace qv::store {
namespace {

// Each reader answers only whether it read the file, or the reading error.
template <class File>
std::function<std::string(const Json&)> outcome_of(Result<File> (*read)(const Json&)) {
  // The lambda hides the File type, so readers with different results fit one table column. It
  // drops the records that were read.
  return [read](const Json& value) {
    auto file = read(value);
    return file ? std::string("ok") : file.error();
  };
}

TEST(RecordFiles, ARecordThatFailsFailsTheFileWithItsOwnError) {
  struct Case {
    const char* name;
    std::function<std::string(const Json&)> read;
    const char* text;
    std::string expected;
  };
  // The second history entry lacks a title while the first is complete: one bad record fails the
  // whole file. For bookmarks, leaving out "folders" reads fine, but an explicit null does not.
  const Case cases[] = {
      {"history", outcome_of(read_history_file), R"({"entries":[]})", "ok"},
      {"history", outcome_of(read_history_file), R"({})", "missing field `entries`"},
      {"history", outcome_of(read_history_file), R"({"entries":{}})", "invalid type: map, expected a sequence"},
      {"history", outcome_of(read_history_file),
       R"({"entries":[{"url":"a","title":"","visited_at":1},{"url":"b","visited_at":2}]})", "missing field `title`"},
      {"history", outcome_of(read_history_file), R"({"entries":[7]})",
       "invalid type: integer `7`, expected struct HistoryEntry"},
      {"bookmarks", outcome_of(read_bookmarks_file), R"({"next_id":1,"items":[]})", "ok"},
      {"bookmarks", outcome_of(read_bookmarks_file), R"({"next_id":1,"items":[],"folders":null})",
       "invalid type: null, expected a sequence"},
      {"bookmarks", outcome_of(read_bookmarks_file),
       R"({"next_id":1,"items":[],"folders":[{"id":1,"name":"n","added_at":-1}]})",
       "invalid value: integer `-1`, expected u64"},
      {"bookmarks", outcome_of(read_bookmarks_file), R"({"items":[{"id":1}]})", "missing field `next_id`"},
      {"downloads", outcome_of(read_downloads_file),
       R"({"next_id":2,"items":[{"id":1,"url":"u","fileName":"f","path":"p","startedAt":1,"state":"lost"}]})",
       "unknown variant `lost`, expected one of `running`, `paused`, `cancelled`, `done`, `failed`"},
      {"closed tabs", outcome_of(read_closed_tabs_file),
       R"({"items":[{"url":"u","title":"t","index":0,"closed_at":1},{"url":"u"}]})", "missing field `title`"},
  };
  for (const auto& test : cases) {
    // The parse result is dereferenced directly, so a row's text must be valid JSON even when the
    // reader is meant to refuse it.
    EXPECT_EQ(test.read(*parse_json_strict(test.text)), test.expected) << test.name << " " << test.text;
  }
}

}  // namespace
}  // namespace qv::store
