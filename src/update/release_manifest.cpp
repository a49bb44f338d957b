/*
 * Reads the manifest text into records in one pass and stops at the first error. Each record type
 * has a static table of its members; read_record walks the text by that table and calls the
 * member's reader, which goes through read_scalar, read_list or read_map and so down from platform
 * to branch, release and file. They all share one JsonCursor, so each reader must leave it just
 * after its own value, and failures take their position from it. utf8_problem stands apart: it
 * works on the raw bytes before any parsing.
 */
#include "update/release_manifest.h"

#include <array>
#include <functional>

#include "update/json_cursor.h"

namespace qv::update {
namespace {

// One row of a record's table. `required` means the member may not be absent; whether null is
// accepted is up to `read`. A row's place is also its index in the array form, so reordering rows
// changes what an array means.
template <class Record>
struct Field {
  std::string_view name;
  bool required;
  std::function<Status(JsonCursor&, Record&)> read;
};

// Reads one record in its object or array form; `fields` in declared order.
template <class Record, std::size_t N>
Status read_record(JsonCursor& cursor, std::string_view struct_name, const std::array<Field<Record>, N>& fields,
                   Record& out) {
  const char opening = cursor.peek();
  if (cursor.at_end()) return cursor.end_inside("a value");
  if (opening == '{') {
    cursor.take('{');
    // Serves two rules: a known member may come only once, and at the closing brace each required
    // one must have been met.
    std::array<bool, N> seen{};
    bool first = true;
    while (true) {
      if (cursor.at_end()) return cursor.end_inside("an object");
      if (cursor.take('}')) break;
      if (!first) {
        if (auto comma = cursor.expect(','); !comma) return comma;
      }
      first = false;
      auto key = cursor.read_string();
      if (!key) return Error{key.error()};
      // N stands for a name that is not in the table.
      std::size_t index = N;
      for (std::size_t i = 0; i < N; ++i) {
        if (fields[i].name == *key) index = i;
      }
      // Only known names are held to this; an unknown member may repeat, since each copy is
      // skipped.
      if (index < N && seen[index]) return cursor.fail("duplicate field `" + std::string(fields[index].name) + "`");
      if (auto colon = cursor.expect(':'); !colon) return colon;
      if (index == N) {
        // The value must still be read, to move the cursor past it to the next comma or brace.
        if (auto skipped = cursor.read_value(); !skipped) return Error{skipped.error()};
        continue;
      }
      seen[index] = true;
      if (auto read = fields[index].read(cursor, out); !read) return read;
    }
    // Goes in table order, so the first missing row is the one reported: a file entry with only
    // "path" fails on `type`.
    for (std::size_t i = 0; i < N; ++i) {
      if (fields[i].required && !seen[i]) return cursor.fail(missing_field(fields[i].name));
    }
    return ok_status();
  }
  if (opening == '[') {
    cursor.take('[');
    std::size_t given = 0;
    while (true) {
      if (cursor.at_end()) return cursor.end_inside("a list");
      if (cursor.take(']')) break;
      if (given > 0) {
        if (auto comma = cursor.expect(','); !comma) return comma;
      }
      // Tested after the comma, so a trailing comma behind a full array fails here too: `[[],]`
      // for a Branch, where N is 1.
      if (given == N) {
        // More values than the record has members.
        return cursor.fail_at_next("trailing characters");
      }
      if (auto read = fields[given].read(cursor, out); !read) return read;
      ++given;
    }
    // An array may stop early when only optional members are left. A ReleaseFile can end after
    // four values, but three give "invalid length 3, expected struct ReleaseFile with 7 elements".
    for (std::size_t i = given; i < N; ++i) {
      if (fields[i].required) {
        return cursor.fail("invalid length " + std::to_string(given) + ", expected struct " + std::string(struct_name) +
                           " with " + std::to_string(N) + " elements");
      }
    }
    return ok_status();
  }
  // Neither form of a record: the value is read whole so that the message can name the kind found.
  auto value = cursor.read_value();
  if (!value) return Error{value.error()};
  return cursor.fail(invalid_type(*value, "struct " + std::string(struct_name)));
}

// A scalar member: the whole value is read first, then checked, so the position is after it.
template <class T, class Check>
Status read_scalar(JsonCursor& cursor, T& target, Check&& check) {
  auto value = cursor.read_value();
  if (!value) return Error{value.error()};
  Result<T> checked = check(*value);
  if (!checked) return cursor.fail(checked.error());
  // Assigned only once the check has passed, so a failure leaves the member's default in place.
  target = std::move(*checked);
  return ok_status();
}

Result<std::string> as_string(const Json& value) { return read_string(value); }

Result<std::optional<std::string>> as_optional_string(const Json& value) {
  // An explicit null ends as the same empty value that an absent member leaves.
  if (value.is_null()) return std::optional<std::string>{};
  if (!value.is_string()) return error(invalid_type(value, "a string"));
  return std::optional<std::string>(value.get<std::string>());
}

Result<bool> as_bool(const Json& value) { return read_bool(value); }

// 256 and -1 are integers out of range and give an invalid value; 1.5, "100" and null give an
// invalid type. So `rollout` may be left out but may not be null.
Result<std::uint8_t> as_u8(const Json& value) {
  if (value.is_number_unsigned()) {
    if (value.get<std::uint64_t>() <= 255) return static_cast<std::uint8_t>(value.get<std::uint64_t>());
    return error(invalid_value(value, "u8"));
  }
  if (value.is_number_integer()) return error(invalid_value(value, "u8"));
  return error(invalid_type(value, "u8"));
}

Result<std::optional<std::uint64_t>> as_optional_u64(const Json& value) {
  if (value.is_null()) return std::optional<std::uint64_t>{};
  auto number = read_u64(value);
  if (!number) return error(number.error());
  return std::optional<std::uint64_t>(*number);
}

Result<Version> as_version(const Json& value) {
  auto version = read_version_json(value, false);
  if (!version) return error(version.error());
  // The first dereference opens the Result, the second the optional inside it. This relies on the
  // `false` above ruling out a success without a version.
  return std::move(**version);
}

Result<std::optional<Version>> as_optional_version(const Json& value) {
  // Other types are turned away here first, so that their message names a string as the expected
  // type.
  if (!value.is_null() && !value.is_string()) return error(invalid_type(value, "a string"));
  return read_version_json(value, true);
}

// A JSON array of records, each read by `read_one`.
template <class T, class ReadOne>
Status read_list(JsonCursor& cursor, std::vector<T>& out, ReadOne&& read_one) {
  if (cursor.at_end()) return cursor.end_inside("a value");
  if (cursor.peek() != '[') {
    auto value = cursor.read_value();
    if (!value) return Error{value.error()};
    return cursor.fail(invalid_type(*value, "a sequence"));
  }
  cursor.take('[');
  // Besides dropping old content, this lets the loop use an empty list as the sign that no comma
  // is due yet.
  out.clear();
  while (true) {
    if (cursor.at_end()) return cursor.end_inside("a list");
    if (cursor.take(']')) return ok_status();
    if (!out.empty()) {
      if (auto comma = cursor.expect(','); !comma) return comma;
    }
    // A new record for each element, so that members left out get their defaults and not the
    // values of the element before.
    T record;
    if (auto read = read_one(cursor, record); !read) return read;
    out.push_back(std::move(record));
  }
}

// A JSON object from names to records; a name given twice keeps the later record.
template <class T, class ReadOne>
Status read_map(JsonCursor& cursor, std::map<std::string, T>& out, ReadOne&& read_one) {
  if (cursor.at_end()) return cursor.end_inside("a value");
  if (cursor.peek() != '{') {
    auto value = cursor.read_value();
    if (!value) return Error{value.error()};
    return cursor.fail(invalid_type(*value, "a map"));
  }
  cursor.take('{');
  out.clear();
  bool first = true;
  while (true) {
    if (cursor.at_end()) return cursor.end_inside("an object");
    if (cursor.take('}')) return ok_status();
    if (!first) {
      if (auto comma = cursor.expect(','); !comma) return comma;
    }
    first = false;
    auto key = cursor.read_string();
    if (!key) return Error{key.error()};
    if (auto colon = cursor.expect(':'); !colon) return colon;
    T record;
    if (auto read = read_one(cursor, record); !read) return read;
    // The later record replaces the earlier one whole, without merging: a second "stable" drops
    // the releases of the first.
    out.insert_or_assign(std::move(*key), std::move(record));
  }
}

// The first four members are required, so the array form needs at least four values. The digest
// and the signature are taken as plain strings; their form is not checked here.
Status read_release_file(JsonCursor& cursor, ReleaseFile& out) {
  static const std::array<Field<ReleaseFile>, 7> fields{{
      {"path", true, [](JsonCursor& c, ReleaseFile& f) { return read_scalar(c, f.path, as_string); }},
      {"type", true, [](JsonCursor& c, ReleaseFile& f) { return read_scalar(c, f.type, as_string); }},
      {"sha256", true, [](JsonCursor& c, ReleaseFile& f) { return read_scalar(c, f.sha256, as_string); }},
      {"sig", true, [](JsonCursor& c, ReleaseFile& f) { return read_scalar(c, f.sig, as_string); }},
      {"size", false, [](JsonCursor& c, ReleaseFile& f) { return read_scalar(c, f.size, as_optional_u64); }},
      {"from", false, [](JsonCursor& c, ReleaseFile& f) { return read_scalar(c, f.from, as_optional_string); }},
      {"from_sha256", false,
       [](JsonCursor& c, ReleaseFile& f) { return read_scalar(c, f.from_sha256, as_optional_string); }},
  }};
  return read_record(cursor, "ReleaseFile", fields, out);
}

// Only `version` is required, so `["1.2.0"]` is a whole release. What is left out keeps the
// defaults of Release: rollout 100, not revoked, no files.
Status read_release(JsonCursor& cursor, Release& out) {
  static const std::array<Field<Release>, 8> fields{{
      {"version", true, [](JsonCursor& c, Release& r) { return read_scalar(c, r.version, as_version); }},
      {"notes", false, [](JsonCursor& c, Release& r) { return read_scalar(c, r.notes, as_optional_string); }},
      {"released", false, [](JsonCursor& c, Release& r) { return read_scalar(c, r.released, as_optional_string); }},
      {"revoked", false, [](JsonCursor& c, Release& r) { return read_scalar(c, r.revoked, as_bool); }},
      {"reboot", false, [](JsonCursor& c, Release& r) { return read_scalar(c, r.reboot, as_bool); }},
      {"rollout", false, [](JsonCursor& c, Release& r) { return read_scalar(c, r.rollout, as_u8); }},
      {"min_from", false, [](JsonCursor& c, Release& r) { return read_scalar(c, r.min_from, as_optional_version); }},
      {"files", false, [](JsonCursor& c, Release& r) { return read_list(c, r.files, read_release_file); }},
  }};
  return read_record(cursor, "Release", fields, out);
}

// Both `{}` and `[]` give a branch without releases. In the array form the outer brackets are the
// record and the inner ones its list of releases.
Status read_branch(JsonCursor& cursor, Branch& out) {
  static const std::array<Field<Branch>, 1> fields{{
      {"releases", false, [](JsonCursor& c, Branch& b) { return read_list(c, b.releases, read_release); }},
  }};
  return read_record(cursor, "Branch", fields, out);
}

// The array form holds one value, the map of branches itself: `[{"stable": {}}]`.
Status read_platform(JsonCursor& cursor, Platform& out) {
  static const std::array<Field<Platform>, 1> fields{{
      {"branches", false, [](JsonCursor& c, Platform& p) { return read_map(c, p.branches, read_branch); }},
  }};
  return read_record(cursor, "Platform", fields, out);
}

}  // namespace

Result<ReleaseManifest> read_release_manifest(std::string_view bytes) {
  static const std::array<Field<ReleaseManifest>, 1> fields{{
      {"platforms", false, [](JsonCursor& c, ReleaseManifest& m) { return read_map(c, m.platforms, read_platform); }},
  }};
  JsonCursor cursor(bytes);
  ReleaseManifest manifest;
  if (auto read = read_record(cursor, "ReleaseManifest", fields, manifest); !read) return Error{read.error()};
  // Asked after the record is complete, so that text following it does not pass unnoticed.
  if (auto end = cursor.finish(); !end) return Error{end.error()};
  return manifest;
}

std::optional<std::string> utf8_problem(std::string_view bytes) {
  std::size_t i = 0;
  const std::size_t n = bytes.size();
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  // Each round handles one encoded character, so `i` stands on its first byte, and that is the
  // index a problem reports.
  while (i < n) {
    unsigned char lead = byte(i);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    std::size_t width = 0;
    // These limits hold for the second byte only; later ones take 80..BF. The narrower limits
    // below shut out overlong forms (E0, F0), surrogates (ED) and code points above U+10FFFF (F4).
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      width = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      width = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      width = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      // Bytes 80..C1 and F5..FF cannot begin a character.
      return "invalid utf-8 sequence of 1 bytes from index " + std::to_string(i);
    }
    // The longest valid prefix of the sequence decides the reported length.
    std::size_t valid = 1;
    for (std::size_t k = 1; k < width; ++k) {
      // Reached only while the bytes so far fit: a text ending in E2 82 is incomplete, but in E2
      // 41 the 41 makes it invalid.
      if (i + k >= n) return "incomplete utf-8 byte sequence from index " + std::to_string(i);
      unsigned char next = byte(i + k);
      unsigned char lo = k == 1 ? low : 0x80;
      unsigned char hi = k == 1 ? high : 0xBF;
      if (next < lo || next > hi) {
        // For the bytes 61 E2 82 41, the sequence starts at index 1, 82 fits and 41 does not,
        // which gives 2 bytes from index 1.
        return "invalid utf-8 sequence of " + std::to_string(valid) + " bytes from index " + std::to_string(i);
      }
      ++valid;
    }
    i += width;
  }
  return std::nullopt;
}

Result<ReleaseManifest> read_release_manifest_text(std::string_view body) {
  // Comes before parsing, so a bad byte is reported by its index in the body and not by line and
  // column.
  if (auto problem = utf8_problem(body)) return error(*problem);
  return read_release_manifest(body);
}

}  // namespace qv::update
