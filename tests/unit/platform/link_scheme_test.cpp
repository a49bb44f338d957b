/*
 * Checks how the program is registered on a Linux desktop as the handler for its own link scheme.
 * The first two tests cover the text functions alone: quoting the program's path for the Exec
 * line, and setting one default in the text of a mimeapps.list. The last runs the whole
 * registration in a temporary folder and reads the written files back.
 */
#include "platform/link_scheme.h"

#include <gtest/gtest.h>

#include "support/temp_folder.h"

namespace qv::platform {
namespace {

TEST(LinkScheme, ExecLineQuotesThePathByTheDesktopEntryRules) {
  // The %u after the quoted path is the field code a launcher replaces with the link.
  EXPECT_EQ(*desktop_exec_line("/usr/bin/quorvane"), "\"/usr/bin/quorvane\" %u");
  EXPECT_EQ(*desktop_exec_line("/opt/my apps/q"), "\"/opt/my apps/q\" %u");
  // Two rules apply in turn: quoting puts a backslash before ", $ and `, and the string rule then
  // doubles that backslash.
  EXPECT_EQ(*desktop_exec_line("/o/a\"b$c`d"), "\"/o/a\\\\\"b\\\\$c\\\\`d\" %u");
  // A backslash is itself escaped and then both are doubled, so one becomes four.
  EXPECT_EQ(*desktop_exec_line("/o/back\\slash"), "\"/o/back\\\\\\\\slash\" %u");
  // A percent sign starts a field code, so a literal one is doubled.
  EXPECT_EQ(*desktop_exec_line("/o/100%"), "\"/o/100%%\" %u");
  EXPECT_FALSE(desktop_exec_line("/o/new\nline").ok());
  EXPECT_FALSE(desktop_exec_line("").ok());
}

TEST(LinkScheme, DefaultHandlerKeepsEveryOtherLine) {
  const std::string mime = "x-scheme-handler/quorvane";
  const std::string entry = "com.brimcastle.quorvane.desktop";
  struct Case {
    std::string before, after;
  } cases[] = {
      {"", "[Default Applications]\nx-scheme-handler/quorvane=com.brimcastle.quorvane.desktop\n"},
      {"[Added Associations]\ntext/html=a.desktop\n",
       "[Added Associations]\ntext/html=a.desktop\n\n[Default Applications]\n"
       "x-scheme-handler/quorvane=com.brimcastle.quorvane.desktop\n"},
      {"[Default Applications]\nx-scheme-handler/quorvane=old.desktop\ntext/html=b.desktop\n[Other]\nk=v\n",
       "[Default Applications]\nx-scheme-handler/quorvane=com.brimcastle.quorvane.desktop\ntext/html=b.desktop\n"
       "[Other]\nk=v\n"},
      {"[Default Applications]\ntext/html=b.desktop\n[Other]\nx-scheme-handler/quorvane=keep.desktop\n",
       "[Default Applications]\ntext/html=b.desktop\nx-scheme-handler/quorvane=com.brimcastle.quorvane.desktop\n"
       "[Other]\nx-scheme-handler/quorvane=keep.desktop\n"},
  };
  // A missing group is added at the end after a blank line, an old default is replaced where it
  // stands, and a missing key goes at the end of its group. The same key in another group is left
  // alone.
  for (const auto& c : cases) EXPECT_EQ(with_default_handler(c.before, mime, entry), c.after) << c.before;
}

TEST(LinkScheme, RegistrationWritesTheEntryAndTheDefault) {
  qv::testing::TempFolder folder;
  LinkSchemeRegistration registration{"quorvane",          "com.brimcastle.quorvane", "Quorvane",
                                      "/usr/bin/quorvane", folder / "data",           folder / "config"};
  ASSERT_TRUE(register_link_scheme(registration).ok());
  ASSERT_TRUE(register_link_scheme(registration).ok());  // a second start changes nothing
  auto entry = qv::testing::read_text(folder / "data/applications/com.brimcastle.quorvane.desktop");
  EXPECT_NE(entry.find("Exec=\"/usr/bin/quorvane\" %u\n"), std::string::npos);
  // An exact comparison after two registrations, so a repeated line or group would fail.
  EXPECT_EQ(qv::testing::read_text(folder / "config/mimeapps.list"),
            "[Default Applications]\nx-scheme-handler/quorvane=com.brimcastle.quorvane.desktop\n");
}

}  // namespace
}  // namespace qv::platform
