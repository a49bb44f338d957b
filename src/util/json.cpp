/*
 * Parses JSON text strictly, converts single values and words the messages for those of the wrong
 * shape. parse_json_strict screens the raw text and then drives StrictBuilder, which grows the
 * tree event by event and ends the parse by returning false, with the reason kept in error_. The
 * read functions check a value's type before taking it and describe what they found when it does
 * not fit.
 */
#include "util/json.h"

#include <set>
#include <vector>

#include "util/text.h"

namespace qv {
namespace {

// Builds an ordered_json through the SAX interface and refuses duplicate members.
class StrictBuilder : public nlohmann::json_sax<Json> {
 public:
  // The tree is built in place in root, which must outlive the builder and not move during the
  // parse.
  explicit StrictBuilder(Json& root) : root_(root) {}

  bool null() override { return put(Json(nullptr)); }
  bool boolean(bool v) override { return put(Json(v)); }
  bool number_integer(number_integer_t v) override { return put(Json(v)); }
  bool number_unsigned(number_unsigned_t v) override { return put(Json(v)); }
  bool number_float(number_float_t v, const string_t&) override { return put(Json(v)); }
  bool string(string_t& v) override { return put(Json(std::move(v))); }
  bool binary(binary_t&) override { return fail("binary values are not JSON"); }

  bool start_object(std::size_t) override {
    if (too_deep()) return false;
    if (!put(Json::object())) return false;
    // put has just stored the empty object in its parent and pointed current_ at it there, so the
    // values that follow go into the tree itself and not into a copy.
    stack_.push_back(current_);
    keys_.emplace_back();
    return true;
  }
  bool key(string_t& k) override {
    if (!keys_.back().insert(k).second) return fail("duplicate field `" + cut_for_quote(k) + "`");
    pending_key_ = k;
    return true;
  }
  bool end_object() override {
    stack_.pop_back();
    keys_.pop_back();
    return true;
  }
  bool start_array(std::size_t) override {
    if (too_deep()) return false;
    if (!put(Json::array())) return false;
    stack_.push_back(current_);
    // An array never uses its set, but pushing one keeps keys_ level with stack_, so keys_.back()
    // belongs to the innermost container.
    keys_.emplace_back();
    return true;
  }
  bool end_array() override {
    stack_.pop_back();
    keys_.pop_back();
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
    // The reader's message repeats the token it stopped at, which may be a huge string.
    if (error_.empty()) error_ = cut_for_quote(ex.what());
    return false;
  }

  const std::string& error() const { return error_; }

 private:
  // Stores a value where the parse stands: as the root, under pending_key_, or at the end of an
  // array. Adding to a container may move its elements, but only the innermost open one grows, and
  // its elements are finished by then, so the pointers in stack_ stay valid.
  bool put(Json value) {
    if (stack_.empty()) {
      root_ = std::move(value);
      current_ = &root_;
      return true;
    }
    Json* parent = stack_.back();
    if (parent->is_object()) {
      current_ = &((*parent)[pending_key_] = std::move(value));
    } else {
      parent->push_back(std::move(value));
      current_ = &parent->back();
    }
    return true;
  }
  // Copying, comparing and writing a value recurse once per level, so a deeper document could
  // exhaust the stack later; it is refused here, before any value of it is built.
  bool too_deep() {
    // stack_ holds the containers still open, so kMaxJsonDepth of them may be nested and the next
    // is refused; plain values at the deepest level still pass.
    if (stack_.size() < kMaxJsonDepth) return false;
    fail("nesting deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    return true;
  }
  bool fail(std::string message) {
    error_ = std::move(message);
    return false;
  }

  Json& root_;
  Json* current_ = nullptr;
  std::vector<Json*> stack_;
  std::vector<std::set<std::string>> keys_;
  std::string pending_key_;
  std::string error_;
};

}  // namespace

Result<Json> parse_json_strict(std::string_view text) {
  if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF && static_cast<unsigned char>(text[1]) == 0xBB &&
      static_cast<unsigned char>(text[2]) == 0xBF) {
    return error("a byte-order mark is not allowed");
  }
  // The parser takes a NUL byte for the end of its input and would accept whatever follows it.
  if (text.find('\0') != std::string_view::npos) return error("a NUL byte is not allowed");
  Json root;
  StrictBuilder builder(root);
  bool parsed = false;
  try {
    parsed = Json::sax_parse(text.begin(), text.end(), &builder, nlohmann::detail::input_format_t::json,
                             /*strict=*/true, /*ignore_comments=*/false);
  } catch (const std::exception& ex) {
    return error(cut_for_quote(ex.what()));
  }
  if (!parsed) return error(builder.error().empty() ? "invalid JSON" : builder.error());
  return root;
}

std::string describe_json_value(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::number_integer: return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case Json::value_t::number_unsigned: return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case Json::value_t::number_float: return "floating point `" + value.dump() + "`";
    case Json::value_t::string:
      // Dumping the shortened text as a JSON string adds the quotes and escapes, and the replace
      // handler keeps invalid UTF-8 from throwing.
      return "string " + Json(cut_for_quote(value.get_ref<const std::string&>()))
                             .dump(-1, ' ', false, Json::error_handler_t::replace);
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    default: return "value";
  }
}

std::string invalid_type(const Json& value, std::string_view expected) {
  return "invalid type: " + describe_json_value(value) + ", expected " + std::string(expected);
}

std::string invalid_value(const Json& value, std::string_view expected) {
  return "invalid value: " + describe_json_value(value) + ", expected " + std::string(expected);
}

std::string missing_field(std::string_view name) { return "missing field `" + std::string(name) + "`"; }

// The wording follows the count: one name stands alone, two are joined by "or", and three give
// "one of `a`, `b`, `c`".
std::string unknown_variant(std::string_view word, std::initializer_list<std::string_view> accepted) {
  std::string text = "unknown variant `" + cut_for_quote(word) + "`, expected ";
  std::vector<std::string_view> names(accepted);
  if (names.size() == 2) return text + "`" + std::string(names[0]) + "` or `" + std::string(names[1]) + "`";
  if (names.size() > 2) text += "one of ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += ", ";
    text += "`" + std::string(names[i]) + "`";
  }
  return text;
}

Result<std::string> read_string(const Json& value) {
  if (!value.is_string()) return error(invalid_type(value, "a string"));
  return value.get<std::string>();
}

Result<bool> read_bool(const Json& value) {
  if (!value.is_boolean()) return error(invalid_type(value, "a boolean"));
  return value.get<bool>();
}

Result<std::uint64_t> read_u64(const Json& value) {
  // The parser gives integers without a minus sign the unsigned type, so 5 is read, while -5
  // reaches the next test and is an invalid value. 5.0, or an integer too large for 64 bits, is
  // parsed as floating point and is an invalid type.
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer()) return error(invalid_value(value, "u64"));
  return error(invalid_type(value, "u64"));
}

Result<double> read_f64(const Json& value) {
  // Integers are accepted too, so 3 reads as 3.0; beyond 2^53 they may be rounded.
  if (!value.is_number()) return error(invalid_type(value, "f64"));
  return value.get<double>();
}

Result<std::size_t> read_index(const Json& value) {
  if (value.is_number_unsigned()) {
    auto n = value.get<std::uint64_t>();
    // Can hold only where size_t is narrower than 64 bits.
    if (n > std::numeric_limits<std::size_t>::max()) return error(invalid_value(value, "usize"));
    return static_cast<std::size_t>(n);
  }
  if (value.is_number_integer()) return error(invalid_value(value, "usize"));
  return error(invalid_type(value, "usize"));
}

// An indent of -1 keeps everything on one line. The default handler would throw on invalid UTF-8;
// this one writes a replacement character instead.
std::string to_compact_text(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

std::string to_pretty_text(const Json& value) { return value.dump(2, ' ', false, Json::error_handler_t::replace); }

}  // namespace qv
