#include "store/netscape_bookmarks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "store/bookmarks.h"
#include "store/profile_folder.h"

namespace qv::store {
namespace {

ImportEntry entry(std::string url, std::string title, std::optional<std::string> folder = std::nullopt,
                  std::uint64_t added_at = 0) {
  return ImportEntry{std::move(url), std::move(title), std::move(folder), added_at};
}

// A file as browsers export it: the heading of the outermost list is no folder; the toolbar folder
// holds a folder holding a folder; a description after a link; attributes the reader ignores (one with
// a ">" in its quoted value); links of other schemes; a folder with an empty name; end tags left out.
const std::string kExport =
    "\xEF\xBB\xBF"
    R"html(<!DOCTYPE NETSCAPE-Bookmark-file-1>
<!-- This is an automatically generated file.
     It will be read and overwritten. <DL> in a comment is no list.
     DO NOT EDIT! -->
<META HTTP-EQUIV="Content-Type" CONTENT="text/html; charset=UTF-8">
<meta http-equiv="Content-Security-Policy" content="default-src 'self'; script-src 'none'; img-src data: *; object-src 'none'"></meta>
<TITLE>Bookmarks</TITLE>
<H1>Bookmarks Menu</H1>

<DL><p>
    <DT><A HREF="https://menu.example/?a=1&amp;b=2" ADD_DATE="1700000000" LAST_MODIFIED="1700000001" ICON="data:image/png;base64,iVBORw0KGgo=" TAGS="x>y,z">Café &amp; Bar&#160;&#x1F600;</A>
    <DD>A description, not a title
    <DT><H3 ADD_DATE="1600000000" LAST_MODIFIED="1600000001" PERSONAL_TOOLBAR_FOLDER="true">Bookmarks Toolbar</H3>
    <DD>The toolbar's description
    <DL><p>
        <DT><a href='http://toolbar.example/' add_date=1650000000>日本語のページ</a>
        <DT><A HREF="javascript:alert(1)">Bookmarklet</A>
        <DT><A HREF="place:sort=8&maxResults=10">Recent Tags</A>
        <DT><H3>Work &lt;2024&gt;</H3>
        <DL><p>
            <DT><H3>Deep</H3>
            <DL><p>
                <DT><A HREF="https://deep.example/" ADD_DATE="not a date">Deep &quot;one&quot; &#39;quoted&#39;</A>
            </DL><p>
            <DT><A HREF="https://work.example/">Unclosed link
            <DT><H3></H3>
            <DL><p>
                <DT><A HREF="https://nameless.example/">In a folder without a name</A>
            </DL><p>
            <DT><A HREF=https://unquoted.example/x?y=1>Unquoted < sign</A>
        </DL><p>
    </DL><p>
    <HR>
    <DT><A HREF="HTTPS://upper.example/">Scheme in capitals is not taken, as in the JSON imports</A>
    <DT><A HREF="https://after.example/" ADD_DATE="99999999999999999">Date too large</A>
</DL>
)html";

TEST(HtmlBookmarksFile, ReadsFoldersTitlesAndDatesAndSkipsWhatIsNotABookmark) {
  auto read = parse_bookmarks_file(kExport);
  ASSERT_TRUE(read.ok()) << read.error();
  const std::string toolbar = "Bookmarks Toolbar";
  const std::string work = "Bookmarks Toolbar/Work <2024>";
  EXPECT_EQ(*read,
            (std::vector<ImportEntry>{
                entry("https://menu.example/?a=1&b=2", "Café & Bar\u00A0\U0001F600", std::nullopt, 1'700'000'000'000),
                entry("http://toolbar.example/", "日本語のページ", toolbar, 1'650'000'000'000),
                entry("https://deep.example/", "Deep \"one\" 'quoted'", work + "/Deep"),
                entry("https://work.example/", "Unclosed link\n            ", work),
                entry("https://nameless.example/", "In a folder without a name", work),
                entry("https://unquoted.example/x?y=1", "Unquoted < sign", work),
                entry("https://after.example/", "Date too large"),
            }));
}

class HtmlBookmarksImport : public store_testing::ProfileFolderTest {
 protected:
  void SetUp() override {
    ProfileFolderTest::SetUp();
    set_now(1'800'000'000'000);
    store_ = load_store(folder());
  }
  void settle() const override { store_->flush_saves(); }
  Store& store() { return *store_; }

 private:
  std::shared_ptr<Store> store_;
};

TEST_F(HtmlBookmarksImport, HeadingsBecomeFoldersAsTheOtherBrowsersRootsDo) {
  auto read = parse_bookmarks_file(kExport);
  ASSERT_TRUE(read.ok());
  auto added = import_bookmark_entries(store(), *read);
  ASSERT_TRUE(added.ok()) << added.error();
  EXPECT_EQ(*added, 7u);
  BookmarksFile saved = store().bookmarks.copy();
  std::vector<std::string> folders;
  for (const BookmarkFolder& folder : saved.folders) folders.push_back(*bookmark_folder_path(saved.folders, folder.id));
  std::sort(folders.begin(), folders.end());
  EXPECT_EQ(folders, (std::vector<std::string>{"Bookmarks Toolbar", "Bookmarks Toolbar/Work <2024>",
                                               "Bookmarks Toolbar/Work <2024>/Deep"}));
  auto saved_as = [&](const std::string& url) {
    auto found = std::find_if(saved.items.begin(), saved.items.end(), [&](const Bookmark& b) { return b.url == url; });
    return found == saved.items.end() ? Bookmark{} : *found;
  };
  EXPECT_EQ(saved_as("https://work.example/").title, "Unclosed link");        // trimmed by the merge
  EXPECT_EQ(saved_as("https://deep.example/").added_at, 1'800'000'000'000u);  // no date: the import's time
  // The same file again adds nothing.
  EXPECT_EQ(*import_bookmark_entries(store(), *read), 0u);
}

TEST(HtmlBookmarksFile, CharacterReferences) {
  struct Case {
    std::string text;
    std::string decoded;
  };
  const std::vector<Case> cases = {
      {"&amp;&lt;&gt;&quot;&apos;&nbsp;", "&<>\"'\u00A0"},
      {"&AMP;&LT;&GT;&QUOT;", "&<>\""},
      {"&#233;&#xE9;&#XE9;&#x1f600;",
       "éé"
       "é\U0001F600"},
      {"&#233 and &#x41", "é and A"},  // ";" may be left out of a number
      {"&amp &unknown; &eacute; & &; &#; &#x;", "&amp &unknown; &eacute; & &; &#; &#x;"},  // kept as written
      {"&#0;&#xD800;&#x110000;&#99999999999999999999;", "\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"&&amp;amp;", "&&amp;"},  // decoded once
      {"no references", "no references"},
  };
  for (const Case& c : cases) EXPECT_EQ(decode_character_references(c.text), c.decoded) << c.text;
}

TEST(HtmlBookmarksFile, FilesOfNoAcceptedKindGetOnePlainSentence) {
  const std::string not_bookmarks(kNotABookmarksFile);
  const std::string none_found(kNoBookmarksFound);
  struct Case {
    std::string name;
    std::string text;
    std::string refusal;
  };
  const std::vector<Case> cases = {
      {"plain text", "hello, bookmarks", not_bookmarks},
      {"broken JSON", R"({"entries": [)", not_bookmarks},
      {"JSON of another kind", R"({"name": "x", "items": [1, 2]})", not_bookmarks},
      {"JSON that is no object", "[1, 2, 3]", not_bookmarks},
      {"binary", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe", 18), not_bookmarks},
      {"a web page with links but no bookmark list",
       R"(<!DOCTYPE html><html><body><a href="https://a.example/">A</a></body></html>)", not_bookmarks},
      {"a bookmarks file of bookmarklets only",
       R"html(<!DOCTYPE NETSCAPE-Bookmark-file-1><DL><p><DT><A HREF="javascript:void(0)">B</A></DL>)html", none_found},
      {"an empty bookmarks file", "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<H1>Bookmarks</H1>\n<DL><p>\n</DL><p>\n",
       none_found},
      {"an empty export document", R"({"entries": []})", none_found},
  };
  for (const Case& c : cases) {
    auto read = parse_bookmarks_file(c.text);
    ASSERT_FALSE(read.ok()) << c.name;
    EXPECT_EQ(read.error(), c.refusal) << c.name;
  }
}

TEST(HtmlBookmarksFile, TitlesInAnotherEncodingKeepTheirBookmarks) {
  // Latin-1 "Café": the é is no UTF-8, and only that letter is lost.
  auto read = parse_bookmarks_file(
      "<!DOCTYPE NETSCAPE-Bookmark-file-1><DL><DT><A HREF=\"https://cafe.example/\">Caf\xE9</A></DL>");
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(*read, (std::vector<ImportEntry>{entry("https://cafe.example/", "Caf\uFFFD")}));
}

std::string nested_folders(std::size_t depth) {
  std::string text = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n";
  for (std::size_t i = 0; i < depth; ++i) text += "<DT><H3>f</H3>\n<DL><p>\n";
  text += R"(<DT><A HREF="https://deep.example/">Deep</A>)";
  for (std::size_t i = 0; i < depth; ++i) text += "</DL><p>\n";
  return text + "</DL>\n";
}

TEST(HtmlBookmarksFile, FoldersNestDownToTheLimitOfTheOtherImports) {
  auto deepest = parse_bookmarks_file(nested_folders(kMaxFolderDepth));
  ASSERT_TRUE(deepest.ok()) << deepest.error();
  EXPECT_EQ((*deepest)[0].folder->size(), kMaxFolderDepth * 2 - 1);
  for (std::size_t depth : {kMaxFolderDepth + 1, std::size_t{1'000'000}}) {
    auto too_deep = parse_bookmarks_file(nested_folders(depth));
    ASSERT_FALSE(too_deep.ok()) << depth;
    EXPECT_EQ(too_deep.error(), "a folder in this file is nested deeper than 64 folders");
  }
  // A heading whose name holds "/" makes two folders, and they count.
  std::string slashes = nested_folders(kMaxFolderDepth);
  slashes.replace(slashes.find("<H3>f</H3>"), 10, "<H3>a/b</H3>");
  ASSERT_FALSE(parse_bookmarks_file(slashes).ok());
}

// `count` bookmarks, spread over 30 folders of a toolbar folder, with the ICON attribute that makes
// real files large.
std::string many_bookmarks(std::size_t count) {
  std::string text =
      "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<H1>Bookmarks</H1>\n<DL><p>\n<DT><H3>Toolbar</H3>\n<DL><p>\n";
  const std::size_t per_folder = count / 30 + 1;
  for (std::size_t i = 0; i < count; ++i) {
    if (i % per_folder == 0) {
      if (i > 0) text += "</DL><p>\n";
      text += "<DT><H3>Group " + std::to_string(i / per_folder) + "</H3>\n<DL><p>\n";
    }
    text += "<DT><A HREF=\"https://site-" + std::to_string(i) + ".example/p?a=1&amp;b=" + std::to_string(i) +
            "\" ADD_DATE=\"1700000000\" ICON=\"data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAABAAAAAQ\">Page &#8470; " +
            std::to_string(i) + "</A>\n";
  }
  return text + "</DL><p>\n</DL><p>\n</DL>\n";
}

TEST_F(HtmlBookmarksImport, ThreeHundredThousandBookmarksAreReadAndMergedAndOnePastTheBoundIsRefused) {
  const std::string text = many_bookmarks(300'000);
  ASSERT_LT(text.size(), kMaxImportFileBytes);
  auto read = parse_bookmarks_file(text);
  ASSERT_TRUE(read.ok()) << read.error();
  ASSERT_EQ(read->size(), 300'000u);
  EXPECT_EQ(read->back(), entry("https://site-299999.example/p?a=1&b=299999", "Page № 299999", "Toolbar/Group 29",
                                1'700'000'000'000));
  auto added = import_bookmark_entries(store(), *read);
  ASSERT_TRUE(added.ok()) << added.error();
  EXPECT_EQ(*added, 300'000u);
  EXPECT_EQ(store().bookmarks.copy().folders.size(), 31u);

  auto too_many = parse_bookmarks_file(many_bookmarks(kMaxBookmarks + 1));
  ASSERT_FALSE(too_many.ok());
  EXPECT_EQ(too_many.error(), "this file holds 500001 bookmarks; at most 500000 are kept");
}

// Texts built to make a careless reader scan the rest of the file again at each character (for a ";",
// a ">", a closing quote) or copy a long folder path for each bookmark. Each is read in one pass: the
// limit is hundreds of times what one takes, and a quadratic reading takes hours.
TEST(HtmlBookmarksFile, HostileTextsAreReadInOnePass) {
  const std::size_t size = 16u << 20;
  const std::string header = "<!DOCTYPE NETSCAPE-Bookmark-file-1><DL><DT><A HREF=\"https://a.example/\">";
  std::string long_folder = "<!DOCTYPE NETSCAPE-Bookmark-file-1><DL><DT><H3>" + std::string(4u << 20, 'n') +
                            "</H3><DL>";
  while (long_folder.size() < size) long_folder += "<DT><A HREF=\"https://a.example/\">";
  struct Case {
    std::string name;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"ampersands", header + std::string(size, '&')},
      {"ampersands and hashes", header +
                                    [&] {
                                      std::string s;
                                      while (s.size() < size) s += "&#";
                                      return s;
                                    }()},
      {"less-than signs", header + std::string(size, '<')},
      {"declarations",
       [&] {
         std::string s = header;
         while (s.size() < size) s += "<!x";
         return s;
       }()},
      {"tags without an end",
       [&] {
         std::string s = header;
         while (s.size() < size) s += "<b x=\"";
         return s;
       }()},
      {"a long folder over many bookmarks", long_folder},
  };
  for (const Case& c : cases) {
    auto begin = std::chrono::steady_clock::now();
    auto read = parse_bookmarks_file(c.text);
    auto took = std::chrono::steady_clock::now() - begin;
    EXPECT_LT(took, std::chrono::seconds(30)) << c.name;
    if (c.name == "a long folder over many bookmarks") {
      ASSERT_FALSE(read.ok());
      EXPECT_EQ(read.error(),
                "the folder paths in this file take more than 256 MiB; a bookmarks file this large is not imported");
    }
  }
}

}  // namespace
}  // namespace qv::store
