/*
 * Converts the recently closed tabs between JSON and structs, in both directions. On reading, each
 * record gets its own FieldReader, and a record that fails makes the "items" read fail, so the
 * caller gets either the complete list or an error. The writing side spells out the same keys, so
 * a key renamed on one side must be renamed on the other.
 */
#include "store/closed_tabs_file.h"

#include "store/field_reader.h"

namespace qv::store {

namespace {

Result<ClosedTab> read_closed_tab(const Json& value) {
  FieldReader reader(value, "struct ClosedTab");
  ClosedTab tab;
  tab.url = reader.text("url");
  tab.title = reader.text("title");
  tab.index = reader.u64("index");
  tab.closed_at = reader.u64("closed_at");
  tab.favicon = reader.optional_text("favicon");
  // A missing "pinned" reads as false, but unlike "favicon" a null here fails the record.
  tab.pinned = reader.boolean_or("pinned", false);
  return finish(reader, std::move(tab));
}

}  // namespace

Result<ClosedTabsFile> read_closed_tabs_file(const Json& value) {
  FieldReader file(value, "struct ClosedTabsFile");
  ClosedTabsFile closed;
  closed.items = file.records<ClosedTab>("items", read_closed_tab);
  return finish(file, std::move(closed));
}

Json closed_tab_json(const ClosedTab& tab) {
  Json object = Json::object();
  object["url"] = tab.url;
  object["title"] = tab.title;
  object["index"] = tab.index;
  object["closed_at"] = tab.closed_at;
  object["favicon"] = json_or_null(tab.favicon);
  object["pinned"] = tab.pinned;
  return object;
}

std::string closed_tabs_file_text(const std::vector<ClosedTab>& items) {
  Json array = Json::array();
  for (const auto& tab : items) array.push_back(closed_tab_json(tab));
  Json object = Json::object();
  object["items"] = std::move(array);
  return to_compact_text(object);
}

}  // namespace qv::store
