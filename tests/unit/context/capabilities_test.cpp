/*
 * Checks how a call from a page is judged by its key, the page's address, the window label and the
 * command name. A table of cases runs through judge_call with one expected key, and a plain test
 * covers the texts of the refusals. A verdict either dispatches the command, runs it as a shell
 * operation, refuses it or drops it for a wrong key.
 */
#include "context/capabilities.h"

#include <gtest/gtest.h>

#include "support/case_names.h"

namespace qv::context {
namespace {

// A string view, so comparing a case's key with it compares the characters and not the pointers.
constexpr std::string_view kKey = "0123456789abcdef";

struct TrustCase {
  const char* key;
  const char* address;
  const char* label;
  const char* name;
  CallVerdict verdict;
};

// GoogleTest finds this function through the namespace of TrustCase, so the two have to stay
// together.
void PrintTo(const TrustCase& c, std::ostream* os) {
  *os << c.name << " from " << c.label << " at " << c.address << (c.key == kKey ? "" : " with a wrong key");
}

class Trust : public ::testing::TestWithParam<TrustCase> {};

TEST_P(Trust, JudgesByKeyOriginWindowAndName) {
  const auto& c = GetParam();
  EXPECT_EQ(judge_call(IncomingCall{c.key, c.address, c.label, c.name}, kKey), c.verdict)
      << c.address << " " << c.label << " " << c.name;
}

// The address must begin with the app's origin including the slash after localhost, so both
// localhost without it and a longer host name are refused. Labels count too: window-7 and setup
// pass where popup-1 does not. Keys are compared with case, and the last case has a foreign
// address as well as an empty key, yet the key decides. GoogleTest requires the generated case
// names to differ.
INSTANTIATE_TEST_SUITE_P(
    Cases, Trust,
    ::testing::Values(
        TrustCase{"0123456789abcdef", "quorvane-app://localhost/index.html", "main", "get_tabs", CallVerdict::Dispatch},
        TrustCase{"0123456789abcdef", "quorvane-app://localhost/index.html", "window-7", "get_tabs",
                  CallVerdict::Dispatch},
        TrustCase{"0123456789abcdef", "quorvane-app://localhost/index.html", "setup", "complete_bui",
                  CallVerdict::Dispatch},
        TrustCase{"0123456789abcdef", "quorvane-app://localhost/", "main", "shell:window|start_dragging",
                  CallVerdict::ShellOperation},
        TrustCase{"0123456789abcdef", "quorvane-app://localhost/", "main", "shell:window|close",
                  CallVerdict::ShellOperation},
        TrustCase{"0123456789abcdef", "quorvane-app://localhost/", "window-7", "shell:window|is_maximized",
                  CallVerdict::ShellOperation},
        // A shell operation outside the granted set.
        TrustCase{"0123456789abcdef", "quorvane-app://localhost/", "main", "shell:window|set_title",
                  CallVerdict::RefuseAcl},
        TrustCase{"0123456789abcdef", "quorvane-app://localhost/", "main", "shell:clipboard|read_text",
                  CallVerdict::RefuseAcl},
        // Other origins, including look-alikes.
        TrustCase{"0123456789abcdef", "https://example.com/", "main", "get_tabs", CallVerdict::RefuseAcl},
        TrustCase{"0123456789abcdef", "quorvane-app://localhost.evil/", "main", "get_tabs", CallVerdict::RefuseAcl},
        TrustCase{"0123456789abcdef", "quorvane-app://localhost", "main", "get_tabs", CallVerdict::RefuseAcl},
        TrustCase{"0123456789abcdef", "about:blank", "main", "get_tabs", CallVerdict::RefuseAcl},
        TrustCase{"0123456789abcdef", "quorvane-app://localhost/", "popup-1", "get_tabs", CallVerdict::RefuseAcl},
        // A wrong key is dropped before anything else is looked at.
        TrustCase{"0123456789abcdeF", "quorvane-app://localhost/", "main", "get_tabs", CallVerdict::DropWrongKey},
        TrustCase{"", "https://example.com/", "main", "get_tabs", CallVerdict::DropWrongKey}),
    qv::testing::CaseNameFromPrint{});

// The parameterized cases run as Cases/Trust, so this plain test can use the name Trust without
// clashing with their fixture.
TEST(Trust, RefusalTexts) {
  EXPECT_EQ(not_allowed_by_acl("get_tabs"), "Command get_tabs not allowed by ACL");
  EXPECT_NE(wrong_key_line("bad-key").find("bad-key"), std::string::npos);
}

}  // namespace
}  // namespace qv::context
