/*
 * Converts visit records between memory and JSON in both directions. Reading goes through a
 * FieldReader for each object and ends in finish, which yields the result. Writing has two routes
 * that must agree on member names and on how a missing predecessor looks: one builds Json values,
 * the other appends text straight to a string. A member added to the record therefore has to be
 * added to the reader and to both writers.
 */
#include "store/history_file.h"

#include "store/field_reader.h"
#include "store/json_text.h"

namespace qv::store {

namespace {

Result<HistoryEntry> read_history_entry(const Json& value) {
  FieldReader reader(value, "struct HistoryEntry");
  HistoryEntry entry;
  entry.url = reader.text("url");
  entry.title = reader.text("title");
  entry.visited_at = reader.u64("visited_at");
  entry.visit_id = reader.u64_or("visit_id", 0);
  entry.journey_id = reader.u64_or("journey_id", 0);
  // Kept optional instead of defaulting to 0, so a visit without a predecessor stays distinct from
  // one whose stored predecessor is 0.
  entry.predecessor_id = reader.optional_u64("predecessor_id");
  entry.window_id = reader.text_or("window_id", "");
  entry.tab_id = reader.text_or("tab_id", "");
  return finish(reader, std::move(entry));
}

}  // namespace

Result<HistoryFile> read_history_file(const Json& value) {
  FieldReader file(value, "struct HistoryFile");
  HistoryFile history;
  history.entries = file.records<HistoryEntry>("entries", read_history_entry);
  return finish(file, std::move(history));
}

Json history_entry_json(const HistoryEntry& entry) {
  Json object = Json::object();
  object["url"] = entry.url;
  object["title"] = entry.title;
  object["visited_at"] = entry.visited_at;
  object["visit_id"] = entry.visit_id;
  object["journey_id"] = entry.journey_id;
  object["predecessor_id"] = json_or_null(entry.predecessor_id);
  object["window_id"] = entry.window_id;
  object["tab_id"] = entry.tab_id;
  return object;
}

Json history_entries_json(const std::vector<HistoryEntry>& entries) {
  Json array = Json::array();
  for (const auto& entry : entries) array.push_back(history_entry_json(entry));
  return array;
}

std::string history_file_text(const std::vector<HistoryEntry>& entries) {
  // Written directly rather than through a JSON tree: this file is rewritten on every page load.
  std::string out;
  // An estimate, not a limit: 5,000 entries reserve 1,280,064 bytes up front, and longer ones
  // still fit because the string grows.
  out.reserve(64 + entries.size() * 256);
  out += "{\"entries\":[";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& entry = entries[i];
    // The comma goes before an entry, so there is none after the last one and an empty vector
    // gives {"entries":[]}.
    if (i > 0) out += ',';
    out += "{\"url\":";
    append_json_string(out, entry.url);
    out += ",\"title\":";
    append_json_string(out, entry.title);
    out += ",\"visited_at\":";
    append_json_u64(out, entry.visited_at);
    out += ",\"visit_id\":";
    append_json_u64(out, entry.visit_id);
    out += ",\"journey_id\":";
    append_json_u64(out, entry.journey_id);
    out += ",\"predecessor_id\":";
    // Tests presence, not value: a predecessor of 0 is written as 0.
    if (entry.predecessor_id) append_json_u64(out, *entry.predecessor_id);
    else out += "null";
    out += ",\"window_id\":";
    append_json_string(out, entry.window_id);
    out += ",\"tab_id\":";
    append_json_string(out, entry.tab_id);
    out += '}';
  }
  out += "]}";
  return out;
}

}  // namespace qv::store
