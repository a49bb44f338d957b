/*
 * Checks a command's arguments against its rules, then hands them out as typed values.
 * `check_argument` gives nothing when an argument fits and the refusal text otherwise. The typed
 * readers at the end test nothing themselves, so they rely on that check having passed. Both sides
 * read words through `word_of`, so whatever form the check accepts can also be read.
 */
#include "app/command_call.h"

#include <algorithm>

#include "util/text.h"

namespace qv::app {
namespace {

// A word argument is a string, or an object with that word as its one key and a null value.
std::optional<std::string> word_of(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  // {"dark": null} reads as dark; {"dark": 1} or an object with two keys is no word.
  if (value.is_object() && value.size() == 1 && value.begin().value().is_null()) return value.begin().key();
  return std::nullopt;
}

// Returns why the value does not fit, or nothing if it does. Optional kinds share the case of
// their plain kind because `check_argument` has already let a null through for them.
std::optional<std::string> check_value(const ArgumentRule& rule, const Json& value) {
  switch (rule.kind) {
    case ArgKind::Text:
    case ArgKind::OptionalText:
      if (auto read = read_string(value); !read) return read.error();
      return std::nullopt;
    case ArgKind::Flag:
      if (auto read = read_bool(value); !read) return read.error();
      return std::nullopt;
    case ArgKind::U64:
    case ArgKind::OptionalU64:
      if (auto read = read_u64(value); !read) return read.error();
      return std::nullopt;
    case ArgKind::Index:
      if (auto read = read_index(value); !read) return read.error();
      return std::nullopt;
    case ArgKind::Number:
      if (auto read = read_f64(value); !read) return read.error();
      return std::nullopt;
    case ArgKind::Word: {
      auto word = word_of(value);
      if (!word) return invalid_type(value, "a word");
      if (std::find(rule.words.begin(), rule.words.end(), *word) != rule.words.end()) return std::nullopt;
      std::string text = "unknown variant `" + cut_for_quote(*word) + "`, expected ";
      // Two words read "expected `a` or `b`", three read "expected one of `a`, `b`, `c`", and a
      // single word stands alone.
      if (rule.words.size() > 2) text += "one of ";
      for (std::size_t i = 0; i < rule.words.size(); ++i) {
        if (i > 0) text += (rule.words.size() == 2) ? " or " : ", ";
        text += "`" + std::string(rule.words[i]) + "`";
      }
      return text;
    }
  }
  // A new kind needs its own case above; without one it ends here and counts as fitting.
  return std::nullopt;
}

}  // namespace

std::optional<std::string> check_argument(std::string_view command, const ArgumentRule& rule, const Json& payload,
                                          bool bytes_payload) {
  auto refuse = [&](const std::string& reason) {
    return "invalid args `" + std::string(rule.key) + "` for command `" + std::string(command) + "`: " + reason;
  };
  // Comes before the lookup, so a bytes payload is refused for optional arguments too.
  if (bytes_payload) {
    return refuse("command " + std::string(command) + " expected a value for key " + std::string(rule.key) +
                  " but the IPC call used a bytes payload");
  }
  // Stays null if the payload is not an object, which makes every key count as missing.
  const Json* value = nullptr;
  if (payload.is_object()) {
    auto found = payload.find(std::string(rule.key));
    if (found != payload.end()) value = &*found;
  }
  bool optional = rule.kind == ArgKind::OptionalText || rule.kind == ArgKind::OptionalU64;
  // Null equals absent for optional kinds only; for the others it goes on to `check_value` as a
  // value.
  if (value == nullptr || (optional && value->is_null())) {
    if (optional) return std::nullopt;
    return refuse("command " + std::string(command) + " missing required key " + std::string(rule.key));
  }
  if (auto reason = check_value(rule, *value)) return refuse(*reason);
  return std::nullopt;
}

// Gives null alike for a missing key, a null value and a payload that is no object. `position`
// must lie within the command's argument list, and the result points into the call's own payload.
const Json* CommandCall::value_at(std::size_t position) const {
  if (!payload_.is_object()) return nullptr;
  auto found = payload_.find(std::string(arguments_[position].key));
  if (found == payload_.end() || found->is_null()) return nullptr;
  return &*found;
}

template <>
std::string CommandCall::argument<std::string>(std::size_t position) const {
  // The pointer is used untested, here and in the readers below, so the value must be present: an
  // optional argument left out passes the check but has nothing to read.
  const Json* value = value_at(position);
  // A word may have come as a one-key object, which a plain string read would not take.
  if (arguments_[position].kind == ArgKind::Word) return *word_of(*value);
  return value->get<std::string>();
}

template <>
bool CommandCall::argument<bool>(std::size_t position) const {
  return value_at(position)->get<bool>();
}

template <>
std::uint64_t CommandCall::argument<std::uint64_t>(std::size_t position) const {
  return value_at(position)->get<std::uint64_t>();
}

template <>
double CommandCall::argument<double>(std::size_t position) const {
  return value_at(position)->get<double>();
}

}  // namespace qv::app
