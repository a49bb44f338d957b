#include "platform/handed_answers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

namespace qv::platform {
namespace {

TEST(HandedAnswers, AKeptAnswerIsFetchedOnceUnderItsOwnRandomPath) {
  HandedAnswers answers;
  std::string first = answers.keep("[1,2,3]");
  std::string second = answers.keep("[4]");
  EXPECT_TRUE(std::regex_match(first, std::regex("/\\.answer/[0-9a-f]{32}"))) << first;
  EXPECT_NE(first, second);

  auto text = answers.take(first);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(*text, "[1,2,3]");
  EXPECT_EQ(answers.take(first), nullptr);
  EXPECT_EQ(answers.take("/.answer/unknown"), nullptr);
  EXPECT_EQ(*answers.take(second), "[4]");
  EXPECT_EQ(answers.kept_count(), 0u);
}

TEST(HandedAnswers, AnswersNobodyFetchedAreDroppedOnceTheyAreOld) {
  HandedAnswers answers;
  auto start = HandedAnswers::Clock::now();
  std::string old = answers.keep("old", start);
  std::string recent = answers.keep("recent", start + HandedAnswers::kKeptFor / 2);
  answers.keep("new", start + HandedAnswers::kKeptFor + std::chrono::seconds(1));
  EXPECT_EQ(answers.take(old), nullptr);
  EXPECT_EQ(*answers.take(recent), "recent");
  EXPECT_EQ(answers.kept_count(), 1u);
}

// The chrome splits a pieced answer at line breaks and parses each line as an array of elements.
Json reassembled(const std::string& text) {
  Json elements = Json::array();
  std::size_t at = text.find('\n');
  while (at != std::string::npos) {
    std::size_t end = text.find('\n', at + 1);
    auto piece = parse_json_strict(text.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1));
    if (!piece || !piece->is_array()) {
      ADD_FAILURE() << "a line that is no array: " << text.substr(at + 1, 80);
      return elements;
    }
    for (auto& element : *piece) elements.push_back(element);
    at = end;
  }
  return elements;
}

TEST(HandedAnswers, AnArrayAnswerIsCutIntoLinesOfAboutThePieceSize) {
  struct Case {
    const char* name;
    Json array;
    std::size_t piece_bytes;
    std::string text;
  };
  const Case cases[] = {
      {"no elements: the first line alone", Json::array(), 8, R"({"ok":true,"pieces":true})"},
      {"a line closes once it holds the piece size", Json{1, 2, 3}, 3, "{\"ok\":true,\"pieces\":true}\n[1,2]\n[3]"},
      {"an element larger than a piece has a line of its own", Json{"long text", 1}, 2,
       "{\"ok\":true,\"pieces\":true}\n[\"long text\"]\n[1]"},
      {"a line break inside a text stays escaped", Json{"a\nb", "c"}, 100,
       "{\"ok\":true,\"pieces\":true}\n[\"a\\nb\",\"c\"]"},
  };
  for (const Case& c : cases) {
    std::string text = pieced_answer_text(c.array, c.piece_bytes);
    EXPECT_EQ(text, c.text) << c.name;
    EXPECT_EQ(reassembled(text), c.array) << c.name;
  }
}

TEST(HandedAnswers, ManyBookmarksComeBackWholeFromTheirPieces) {
  Json bookmarks = Json::array();
  for (int i = 0; i < 5000; ++i) {
    bookmarks.push_back(Json{{"id", i},
                             {"url", "https://site-" + std::to_string(i) + ".example/"},
                             {"title", "Page\n" + std::to_string(i)}});
  }
  std::string text = pieced_answer_text(bookmarks, 16 * 1024);
  EXPECT_GT(std::count(text.begin(), text.end(), '\n'), 10);
  EXPECT_EQ(reassembled(text), bookmarks);
}

}  // namespace
}  // namespace qv::platform
