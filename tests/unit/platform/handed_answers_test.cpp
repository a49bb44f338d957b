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

}  // namespace
}  // namespace qv::platform
