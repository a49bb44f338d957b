// Which announced lengths a download is held to.
#include <gtest/gtest.h>

#include <limits>

#include "platform/downloads.h"

namespace qv::platform {
namespace {

// The text must be one run of decimal digits. Blanks and tabs around it are ignored and leading
// zeros do no harm, so " 42\t" gives 42 and "007" gives 7. A sign, an exponent, a hex prefix, a
// list or an inner space gives no length at all, not the digits read so far.
TEST(AnnouncedLength, OnlyAPlainCountFromOneToTwoToThe53IsALength) {
  struct Case {
    std::string_view header;
    std::optional<std::uint64_t> length;
  };
  for (const Case& c : {
           Case{"2000000", 2'000'000},
           Case{" 42\t", 42},
           Case{"007", 7},
           Case{"9007199254740992", std::uint64_t{1} << 53},
           Case{"9007199254740993", std::nullopt},
           Case{"99999999999999999999999", std::nullopt},
           Case{"18446744073709551621", std::nullopt},  // wraps to 5 in 64 bits
           Case{"-5", std::nullopt},
           Case{"+5", std::nullopt},
           Case{"abc", std::nullopt},
           Case{"12abc", std::nullopt},
           Case{"1e3", std::nullopt},
           Case{"0x10", std::nullopt},
           Case{"5, 5", std::nullopt},
           Case{"1 000", std::nullopt},
           Case{"", std::nullopt},
           Case{"0", std::nullopt},
       }) {
    // The quotes make blanks and the empty header visible in a failure message.
    EXPECT_EQ(announced_length(c.header), c.length) << '"' << c.header << '"';
  }
}

TEST(AnnouncedLength, TheEnginesFigureFollowsTheSameRule) {
  constexpr auto kAllBits = std::numeric_limits<std::uint64_t>::max();
  struct Case {
    std::uint64_t figure;
    std::optional<std::uint64_t> length;
  };
  // The upper bound is inclusive: 2^53 is a length and 2^53 + 1 is not. Zero means no length here
  // too.
  for (const Case& c : {Case{1000, 1000}, Case{std::uint64_t{1} << 53, std::uint64_t{1} << 53},
                        Case{(std::uint64_t{1} << 53) + 1, std::nullopt}, Case{kAllBits, std::nullopt},
                        Case{kAllBits - 4, std::nullopt}, Case{0, std::nullopt}}) {
    EXPECT_EQ(announced_length(c.figure), c.length) << c.figure;
  }
}

}  // namespace
}  // namespace qv::platform
