#include "util/white_space.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

TEST(TrimWhiteSpace, TrimsUnicodeWhiteSpaceAndKeepsMalformedBytes) {
  struct Case {
    std::string text;
    std::string kept;
  } cases[] = {
      {"", ""},
      {" \t\n ", ""},
      {"a", "a"},
      {"  a b  ", "a b"},
      {"\u3000\u00a0x\u2028\u2029", "x"},
      {"\xff  ", "\xff"},                 // a malformed byte is kept, like any other character
      {" \xe2\x80", "\xe2\x80"},          // a cut sequence is not white space
      {" a\xe2\x80\xa8", "a"},            // ... but the whole sequence of U+2028 is
      {"\xed\xa0\x80 ", "\xed\xa0\x80"},  // a surrogate's bytes are malformed
  };
  for (const auto& c : cases) EXPECT_EQ(trim_white_space(c.text), c.kept) << c.text;
}

}  // namespace
}  // namespace qv
