// The scripts every tab's documents get: the content script filled in for this run and the setting,
// the find script, and the dark shim only in private windows' pages.
#include "page/page_scripts.h"

#include <gtest/gtest.h>

#include "page/find_script.h"
#include "page/shortcut_bridge.h"

namespace qv::page {
namespace {

TEST(PageScripts, TheContentScriptCarriesThisRunsTokenSchemeAndAutofillSetting) {
  for (bool autofill : {true, false}) {
    std::string script = content_script_text(autofill);
    EXPECT_NE(script.find("const token = \"" + bridge_token() + "\";"), std::string::npos);
    EXPECT_NE(script.find("const scheme = \"quorvane-shortcut\";"), std::string::npos);
    EXPECT_NE(script.find(std::string("let autofillEnabled = ") + (autofill ? "true" : "false") + ";"),
              std::string::npos);
    for (const char* placeholder : {"__TOKEN__", "__SCHEME__", "__AUTOFILL__"}) {
      EXPECT_EQ(script.find(placeholder), std::string::npos) << placeholder;
    }
  }
}

TEST(PageScripts, OnlyPrivateWindowsPagesGetTheDarkShimAndItCarriesNothingOfTheBrowsers) {
  EXPECT_EQ(frame_scripts_for(true), std::vector<std::string>{content_script_text(true)});
  EXPECT_EQ(page_scripts_for(), std::vector<std::string>{find_script_text()});
  EXPECT_TRUE(page_world_scripts_for(false).empty());
  auto page_world = page_world_scripts_for(true);
  ASSERT_EQ(page_world.size(), 1u);
  EXPECT_EQ(page_world[0], dark_shim_text());
  for (const std::string& secret : {bridge_token(), find_token(), std::string("quorvanePage")}) {
    EXPECT_EQ(page_world[0].find(secret), std::string::npos);
  }
  EXPECT_NE(page_world[0].find("prefers-color-scheme"), std::string::npos);
}

}  // namespace
}  // namespace qv::page
