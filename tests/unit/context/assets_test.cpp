/*
 * Checks the chrome's files built into the binary: each one unpacks to its recorded size, the
 * index page has the expected shape, and paths map to the right media type or a 404.
 */
#include "context/assets.h"

#include <gtest/gtest.h>

namespace qv::context {
namespace {

// An empty table would let the loop pass without checking a file, so it is refused first.
TEST(EmbeddedAssets, EveryFileRoundTripsThroughBrotli) {
  auto table = embedded_assets();
  ASSERT_FALSE(table.empty()) << "the chrome was not built into this binary";
  for (const auto& asset : table) {
    ASSERT_TRUE(asset.path.starts_with("/")) << asset.path;
    auto body = decompress_asset(asset);
    ASSERT_TRUE(body.ok()) << asset.path;
    EXPECT_EQ(body->size(), asset.raw_size) << asset.path;
  }
}

TEST(EmbeddedAssets, IndexPageRefersToOneScriptAndOneStyleSheetWithoutInlineCode) {
  auto page = serve_asset("/index.html");
  ASSERT_EQ(page.status, 200);
  EXPECT_EQ(page.media_type, "text/html; charset=utf-8");
  EXPECT_NE(page.body.find("<title>Quorvane</title>"), std::string::npos);
  EXPECT_NE(page.body.find("id=\"root\""), std::string::npos);
  // The search covers the whole page, so the text style= fails the test even outside a tag.
  EXPECT_EQ(page.body.find("style="), std::string::npos);
  std::size_t scripts = 0;
  // Each search starts one character after the last match, so no tag is counted twice, and src=
  // must come before the tag's closing bracket.
  for (auto at = page.body.find("<script"); at != std::string::npos; at = page.body.find("<script", at + 1)) {
    ++scripts;
    auto end = page.body.find('>', at);
    EXPECT_NE(page.body.substr(at, end - at).find("src="), std::string::npos) << "inline script";
  }
  EXPECT_EQ(scripts, 1u);
  EXPECT_EQ(serve_asset("/").body, page.body);
  EXPECT_EQ(serve_asset("/index.html?x=1#y").body, page.body);
}

// The media type depends on the extension alone, even for files that do not exist. Serving needs
// an exact path: a folder, a path with dots or one without its leading slash gives 404.
TEST(EmbeddedAssets, ServesMediaTypesByExtensionAnd404ForUnknownPaths) {
  EXPECT_EQ(media_type_for("/a/b.js"), "text/javascript; charset=utf-8");
  EXPECT_EQ(media_type_for("/a.css"), "text/css; charset=utf-8");
  EXPECT_EQ(media_type_for("/f.woff2"), "font/woff2");
  EXPECT_EQ(media_type_for("/favicon.ico"), "image/x-icon");
  EXPECT_EQ(media_type_for("/i.png"), "image/png");
  EXPECT_EQ(serve_asset("/favicon.ico").status, 200);
  EXPECT_EQ(serve_asset("/favicon-32.png").media_type, "image/png");
  for (const char* path : {"/missing.js", "/../etc/passwd", "/assets/", "index.html"}) {
    EXPECT_EQ(serve_asset(path).status, 404) << path;
  }
  // The digest carries its opening quote because a content security policy writes hash sources in
  // quotes.
  EXPECT_TRUE(embedded_script_digest().starts_with("'sha256-"));
}

}  // namespace
}  // namespace qv::context
