/*
 * Checks the store that hands out an answer once under a random path, and the two functions that
 * cut a large answer into smaller pieces. The store tests keep texts, take them back by path and
 * count what is left, passing in their own times where age matters. The cutting tests compare the
 * exact pieces for small inputs and then join the pieces again, so a lost, repeated or reordered
 * part fails as well.
 */
#include "platform/handed_answers.h"

#include <gtest/gtest.h>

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
  // A fatal check, because the next line dereferences the pointer.
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(*text, "[1,2,3]");
  EXPECT_EQ(answers.take(first), nullptr);
  EXPECT_EQ(answers.take("/.answer/unknown"), nullptr);
  EXPECT_EQ(*answers.take(second), "[4]");
  // Both answers left the store when they were taken, and the failed takes added nothing.
  EXPECT_EQ(answers.kept_count(), 0u);
}

TEST(HandedAnswers, AnswersNobodyFetchedAreDroppedOnceTheyAreOld) {
  HandedAnswers answers;
  auto start = HandedAnswers::Clock::now();
  std::string old = answers.keep("old", start);
  std::string recent = answers.keep("recent", start + HandedAnswers::kKeptFor / 2);
  // At this moment "old" is one second past the keeping time, while "recent" is just over half of
  // it old. Passing the times in avoids any waiting.
  answers.keep("new", start + HandedAnswers::kKeptFor + std::chrono::seconds(1));
  EXPECT_EQ(answers.take(old), nullptr);
  EXPECT_EQ(*answers.take(recent), "recent");
  // What remains is "new": "old" was dropped and "recent" was taken.
  EXPECT_EQ(answers.kept_count(), 1u);
}

// The chrome parses each piece as an array and puts their elements together.
Json reassembled(const std::vector<std::string>& pieces) {
  Json elements = Json::array();
  for (const std::string& text : pieces) {
    auto piece = parse_json_strict(text);
    if (!piece || !piece->is_array()) {
      // ADD_FAILURE records the failure and lets the function return a value; the ASSERT macros
      // work only in functions that return void.
      ADD_FAILURE() << "a piece that is no array: " << text.substr(0, 80);
      return elements;
    }
    for (auto& element : *piece) elements.push_back(element);
  }
  return elements;
}

TEST(HandedAnswers, AnArrayAnswerIsCutIntoPiecesOfAboutThePieceSize) {
  struct Case {
    const char* name;
    Json array;
    std::size_t piece_bytes;
    std::vector<std::string> pieces;
  };
  const Case cases[] = {
      {"no elements: no piece", Json::array(), 8, {}},
      {"a piece closes once it holds the piece size", Json{1, 2, 3}, 4, {"[1,2]", "[3]"}},
      {"an element larger than a piece has a piece of its own", Json{"long text", 1}, 2, {R"(["long text"])", "[1]"}},
      {"everything within one piece", Json{"a", "b"}, 100, {R"(["a","b"])"}},
  };
  for (const Case& c : cases) {
    // With a piece size of 4, the elements 1 and 2 share the first piece and 3 starts the second.
    // The size is a point to close at, not a hard maximum: "long text" is far over 2 bytes and
    // still goes out whole.
    auto pieces = answer_pieces(c.array, c.piece_bytes);
    EXPECT_EQ(pieces, c.pieces) << c.name;
    EXPECT_EQ(reassembled(pieces), c.array) << c.name;
  }
}

TEST(HandedAnswers, ManyBookmarksComeBackWholeFromTheirPieces) {
  Json bookmarks = Json::array();
  for (int i = 0; i < 5000; ++i) {
    bookmarks.push_back(Json{{"id", i},
                             {"url", "https://site-" + std::to_string(i) + ".example/"},
                             {"title", "Page " + std::to_string(i)}});
  }
  // A bookmark takes under 70 bytes as JSON, so 5000 of them come to roughly 330 KB, or about
  // twenty pieces.
  auto pieces = answer_pieces(bookmarks, 16 * 1024);
  EXPECT_GT(pieces.size(), 10u);
  // The spare 1 KiB leaves room for the element that takes a piece past 16 KiB.
  for (const auto& piece : pieces) EXPECT_LT(piece.size(), 17u * 1024) << "a piece far past its size";
  EXPECT_EQ(reassembled(pieces), bookmarks);
}

TEST(HandedAnswers, ALongTextIsCutIntoPartsBetweenCharacters) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t part_bytes;
    std::vector<std::string> parts;
  };
  const Case cases[] = {
      {"an empty text: no part", "", 4, {}},
      {"cut every four bytes", "abcdefghij", 4, {"abcd", "efgh", "ij"}},
      // "é" is two bytes (C3 A9): a cut after its first byte moves past its second.
      {"a cut never splits a character",
       "abc\xC3\xA9"
       "def",
       4,
       {"abc\xC3\xA9", "def"}},
      {"a four-byte character at a cut",
       "a\xF0\x9F\x98\x80"
       "b",
       2,
       {"a\xF0\x9F\x98\x80", "b"}},
  };
  for (const Case& c : cases) {
    // In the last case a cut after 2 bytes would fall inside the four-byte character that starts
    // at offset 1, so the part runs on to offset 5 and "b" is left for the next.
    auto parts = text_parts(c.text, c.part_bytes);
    EXPECT_EQ(parts, c.parts) << c.name;
    std::string joined;
    for (const auto& part : parts) joined += part;
    EXPECT_EQ(joined, c.text) << c.name;
  }
}

}  // namespace
}  // namespace qv::platform
