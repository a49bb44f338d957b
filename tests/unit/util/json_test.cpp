/*
 * Pins what the strict JSON reader accepts and the exact text of its errors. A text is parsed to a
 * Json value, typed readers take single values out of it, and read_records applies such a reader
 * to each element of a list. Failures travel as message strings, which is why the tests compare
 * whole sentences. The text helpers are tested here too, because the messages quote values cut by
 * character.
 */
#include "util/json.h"

#include <gtest/gtest.h>

#include "util/text.h"

namespace qv {
namespace {

TEST(StrictJson, RefusesWhatTheProfileFilesMustNotHold) {
  for (const char* text : {"{\"a\":1,\"a\":2}", "{\"o\":{\"b\":1,\"b\":1}}", "[{\"x\":1,\"x\":1}]", "{} {}", "{}x", "",
                           "\xEF\xBB\xBF{}", "{'a':1}", "[1,]", "// c\n{}"}) {
    EXPECT_FALSE(parse_json_strict(text).ok()) << text;
  }
  // A name may come back in another object: "a" inside "a" and "x" in two list elements are no
  // duplicates.
  for (const char* text : {"{}", " [1, 2] \n", "{\"a\":{\"a\":1}}", "[{\"x\":1},{\"x\":1}]"}) {
    EXPECT_TRUE(parse_json_strict(text).ok()) << text;
  }
  // A NUL byte ends no document: what follows it is trailing text like any other.
  using namespace std::string_view_literals;
  // The sv suffix keeps the length of the literal. As a plain C string, "{}\0" would end at the
  // NUL and pass as a valid document.
  for (std::string_view text : {"{}\0"sv, "{\"a\":1}\0{\"b\":2}"sv, "[\"a\0b\"]"sv, "\0{}"sv}) {
    EXPECT_EQ(parse_json_strict(text).error(), "a NUL byte is not allowed") << text.size();
  }
  auto duplicate = parse_json_strict("{\"outcome\":1,\"outcome\":2}");
  EXPECT_EQ(duplicate.error(), "duplicate field `outcome`");
}

TEST(StrictJson, KeepsMemberOrderAndReadsU64Exactly) {
  // The number is 2^64 - 1, which a double would round to 2^64, so it survives only if read as an
  // integer. "z" before "a" shows that members are not sorted.
  auto parsed = parse_json_strict(R"({"z":18446744073709551615,"a":[],"m":null})");
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(to_compact_text(*parsed), R"({"z":18446744073709551615,"a":[],"m":null})");
  EXPECT_EQ(*read_u64((*parsed)["z"]), 18446744073709551615ull);
  EXPECT_EQ(to_pretty_text(Json{{"a", 1}}), "{\n  \"a\": 1\n}");
}

TEST(StrictJson, ReaderMessagesQuoteTheValue) {
  EXPECT_EQ(read_u64(Json(-1)).error(), "invalid value: integer `-1`, expected u64");
  EXPECT_EQ(read_u64(Json("7")).error(), "invalid type: string \"7\", expected u64");
  EXPECT_EQ(read_string(Json(nullptr)).error(), "invalid type: null, expected a string");
  EXPECT_EQ(read_bool(Json(1)).error(), "invalid type: integer `1`, expected a boolean");
  EXPECT_EQ(missing_field("outcome"), "missing field `outcome`");
  EXPECT_EQ(unknown_variant("x", {"a", "b"}), "unknown variant `x`, expected `a` or `b`");
  EXPECT_EQ(unknown_variant("x", {"a", "b", "c"}), "unknown variant `x`, expected one of `a`, `b`, `c`");
}

// A depth of 2 gives "[[]]", so depth counts the brackets that are open at once.
std::string nested(std::size_t depth, char open, char close) {
  return std::string(depth, open) + std::string(depth, close);
}

TEST(StrictJson, RefusesNestingDeeperThanTheLimit) {
  EXPECT_TRUE(parse_json_strict(nested(kMaxJsonDepth, '[', ']')).ok());
  std::string objects;
  for (std::size_t i = 0; i < kMaxJsonDepth; ++i) objects += "{\"a\":";
  objects += "1" + std::string(kMaxJsonDepth, '}');
  EXPECT_TRUE(parse_json_strict(objects).ok());

  // One object around kMaxJsonDepth lists is one level too many, so both kinds share a count. The
  // last text never closes its brackets: the depth must be reported while reading, before the
  // missing ends are noticed.
  for (const std::string& deep :
       {nested(kMaxJsonDepth + 1, '[', ']'), "{\"a\":" + nested(kMaxJsonDepth, '[', ']') + "}",
        nested(100000, '[', ']'), std::string(100000, '[')}) {
    auto parsed = parse_json_strict(deep);
    ASSERT_FALSE(parsed.ok()) << deep.size();
    EXPECT_EQ(parsed.error(), "nesting deeper than 512 levels");
  }
}

TEST(StrictJson, ErrorsCutAHugeQuotedValue) {
  std::string huge(3 * kQuotedValueLimit, 'x');
  // The ellipsis is one character but three bytes in UTF-8, which accounts for the "+ 3" in the
  // size check at the end.
  std::string cut = std::string(kQuotedValueLimit, 'x') + "\u2026";
  EXPECT_EQ(read_u64(Json(huge)).error(), "invalid type: string \"" + cut + "\", expected u64");
  EXPECT_EQ(unknown_variant(huge, {"a", "b"}), "unknown variant `" + cut + "`, expected `a` or `b`");
  EXPECT_EQ(parse_json_strict("{\"" + huge + "\":1,\"" + huge + "\":2}").error(), "duplicate field `" + cut + "`");
  // A syntax error repeats the token it stopped at; the message stays short.
  EXPECT_LE(parse_json_strict("[\"" + huge + "\n\"]").error().size(), kQuotedValueLimit + 3);
}

TEST(Text, CutForQuoteKeepsShortValuesAndCutsLongOnesByCharacter) {
  std::string limit_ascii(kQuotedValueLimit, 'a');
  std::string limit_wide;
  for (std::size_t i = 0; i < kQuotedValueLimit; ++i) limit_wide += "\u00e9";
  // The last case has one character more than the limit: the first wide character fills the last
  // place and stays whole, and only the second gives way to the ellipsis.
  struct Case {
    std::string value;
    std::string expected;
  } cases[] = {
      {"", ""},
      {"tab-1", "tab-1"},
      {limit_ascii, limit_ascii},
      {limit_wide, limit_wide},  // twice the limit in bytes, but not in characters
      {limit_ascii + "b", limit_ascii + "\u2026"},
      {limit_wide + "\u65e5\u672c", limit_wide + "\u2026"},
      {std::string(kQuotedValueLimit - 1, 'a') + "\u65e5\u672c",
       std::string(kQuotedValueLimit - 1, 'a') + "\u65e5\u2026"},
  };
  for (const auto& c : cases) EXPECT_EQ(cut_for_quote(c.value), c.expected) << c.value.size();
}

TEST(StrictJson, ReadRecordsKeepsOrderAndGivesTheFirstFailure) {
  auto read_small = [](const Json& value) -> Result<std::uint64_t> {
    auto number = read_u64(value);
    // The result is tested before it is read, because a failed one holds no number; its own error
    // then passes through unchanged.
    if (number && *number > 9) return error("too big: " + std::to_string(*number));
    return number;
  };
  auto read = [&](const char* text) { return read_records<std::uint64_t>(*parse_json_strict(text), read_small); };
  ASSERT_TRUE(read("[3, 1, 2]").ok());
  EXPECT_EQ(*read("[3, 1, 2]"), (std::vector<std::uint64_t>{3, 1, 2}));
  EXPECT_TRUE(read("[]")->empty());
  // Both 12 and 40 are too big, and the message must name the earlier one.
  EXPECT_EQ(read("[1, 12, 40]").error(), "too big: 12");
  EXPECT_EQ(read("[1, \"2\"]").error(), "invalid type: string \"2\", expected u64");
  EXPECT_EQ(read("{\"a\": 1}").error(), "invalid type: map, expected a sequence");
  EXPECT_EQ(read("null").error(), "invalid type: null, expected a sequence");
}

TEST(Text, TakeCharsCountsCharactersNotBytes) {
  EXPECT_EQ(take_chars("héllo", 2), "hé");
  EXPECT_EQ(take_chars("日本語", 2), "日本");
  EXPECT_EQ(take_chars("ab", 5), "ab");
  EXPECT_EQ(take_chars("", 3), "");
  // The literal is split because "\xFFb" would be read as one hex escape. The stray byte counts as
  // one character, so two characters are "a" and that byte.
  EXPECT_EQ(take_chars("a\xFF"
                       "b",
                       2),
            "a\xFF");
  EXPECT_TRUE(is_valid_utf8("日本"));
  // C0 AF is an overlong form of "/", and ED A0 80 encodes the surrogate D800; UTF-8 forbids both.
  EXPECT_FALSE(is_valid_utf8("\xC0\xAF"));
  EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80"));
}

}  // namespace
}  // namespace qv
