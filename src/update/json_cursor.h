// A pull reader over one JSON text that knows where it stands, so a record reader can say at which
// line and column a document went wrong ("missing field `sig` at line 3 column 7"). Records are read
// straight from the text, member by member; a value that is not part of a record is read whole as a
// Json value.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "util/json.h"
#include "util/result.h"

namespace qv::update {

class JsonCursor {
 public:
  explicit JsonCursor(std::string_view text) : text_(text) {}

  // `message` followed by " at line {} column {}" of the place reached so far (both from 1; the
  // column counts the bytes of the line read so far).
  Error fail(std::string_view message) const;

  // Skips space, tab, line feed and carriage return.
  void skip_white_space();
  // The next byte after white space, or '\0' at the end.
  char peek();
  bool at_end();
  // Consumes `c` after white space, or fails with "expected `c`" (or the end-of-input message).
  Status expect(char c);
  // Consumes `c` after white space when it is there.
  bool take(char c);

  // A JSON string, the next token.
  Result<std::string> read_string();
  // Any JSON value, whole; nesting is bounded by kMaxJsonDepth.
  Result<Json> read_value();
  // Fails naming the next character's place (after white space): for what should not be there at all.
  Error fail_at_next(std::string_view message);
  // After the top-level value: only white space may follow, else "trailing characters".
  Status finish();

  // The end-of-input message for a place inside `what` ("an object", "a list", "a string").
  Error end_inside(std::string_view what) const;

 private:
  Result<Json> read_value_at(std::size_t depth);
  Result<Json> read_number();
  Result<Json> read_literal(std::string_view word, Json value);

  std::string_view text_;
  std::size_t offset_ = 0;
};

}  // namespace qv::update
