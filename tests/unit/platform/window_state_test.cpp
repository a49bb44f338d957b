/*
 * Checks that window sizes survive a restart through a JSON file keyed by window label, and that
 * bad content never stops the program from storing new ones. remember() hands a state over for
 * writing, flush() waits until it is on disk, and a new WindowStateFile on the same path reads it
 * back. Unusable values lose just their own field, while a file that cannot be read at all is
 * moved aside.
 */
#include "platform/window_state.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/temp_folder.h"
#include "util/json.h"
#include "util/time.h"

namespace qv::platform {
namespace {

using qv::testing::read_text;
using qv::testing::TempFolder;
using qv::testing::write_text;

TEST(WindowStateFile, RemembersAcrossStartsThroughTheWriterThread) {
  TempFolder folder;
  // The "data" folder does not exist yet, so the first write has to create it.
  auto path = folder / "data" / ".window-state.json";
  {
    WindowStateFile file(path);
    file.remember("main", StoredWindowState{1200, 800, true, 88.5});
    // The chrome height is left out here and reads back as 0.0, the value that also stands for
    // "not known".
    file.remember("window-2", StoredWindowState{640, 480, false});
    file.flush();
  }
  WindowStateFile next(path);
  EXPECT_EQ(next.find("main"), (StoredWindowState{1200, 800, true, 88.5}));
  EXPECT_EQ(next.find("window-2"), (StoredWindowState{640, 480, false, 0.0}));
}

// A chrome height that cannot be one is not known, and a window without "maximized" was not
// maximized; the window's size is kept all the same.
TEST(WindowStateFile, AnUnusableChromeHeightIsNotKnown) {
  // The texts are put into the JSON as they stand, so the first is a string and the last an array,
  // next to numbers that are negative, zero or far too large.
  for (const char* height : {R"("88")", "-4", "0", "1e9", "null", "[88]"}) {
    SCOPED_TRACE(height);
    TempFolder folder;
    auto path = folder / ".window-state.json";
    write_text(path, std::string(R"({"main":{"width":900,"height":600,"chrome_height":)") + height + "}}");
    WindowStateFile file(path);
    EXPECT_EQ(file.find("main"), (StoredWindowState{900, 600, false, 0.0}));
  }
}

// A damaged file remembers nothing, and is kept beside the new one when the first size is written.
TEST(WindowStateFile, ADamagedFileIsKeptAsideBeforeTheFirstWrite) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> damage;
  };
  const Case cases[] = {
      {"truncated", [](const auto& path) { write_text(path, R"({"main":{"width":1200,)"); }},
      {"random bytes", [](const auto& path) { write_text(path, std::string("\xff\x00\x8e", 3)); }},
      {"empty", [](const auto& path) { write_text(path, ""); }},
      {"wrong type", [](const auto& path) { write_text(path, "[1,2]"); }},
      {"a folder", [](const auto& path) { std::filesystem::create_directories(path / "inside"); }},
  };
  // The name of the set-aside file ends in the clock's value, so a fixed 77 makes it predictable.
  set_clock_for_testing([] { return std::uint64_t{77}; });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    auto path = folder / ".window-state.json";
    c.damage(path);
    WindowStateFile file(path);
    EXPECT_FALSE(file.find("main").has_value());
    file.remember("main", StoredWindowState{900, 700, false});
    file.flush();
    // This holds for the folder case too: the folder is renamed as a whole, which frees the path
    // for a regular file.
    EXPECT_TRUE(std::filesystem::exists(folder / ".window-state.json.corrupt-77"));
    auto written = parse_json_strict(read_text(path));
    ASSERT_TRUE(written.ok());
    EXPECT_EQ((*written)["main"]["width"], 900);
  }
  // The clock is shared by the whole process, so the replacement is taken out again for the tests
  // that follow.
  set_clock_for_testing({});
}

}  // namespace
}  // namespace qv::platform
