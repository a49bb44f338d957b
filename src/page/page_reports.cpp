/*
 * Turns the text a page posts into a kind and a value, then applies the value to the tab named in
 * the context. The page hooks call read_page_report first, handle "shortcut" reports themselves,
 * drop kinds that is_applied_report_kind rejects, and pass the rest to handle_page_report with the
 * address they read from the view. A message that does not parse gives no report, and a malformed
 * field list gives an empty one, so neither raises an error.
 */
#include "page/page_reports.h"

#include <algorithm>
#include <array>

#include "browser/browser_state.h"
#include "page/popups.h"
#include "page/tab_updates.h"
#include "store/history.h"
#include "store/settings.h"
#include "store/store.h"
#include "util/json.h"
#include "util/text.h"
#include "util/url/url.h"

namespace qv::page {
namespace {

// Keep in step with the branches of handle_page_report: the hooks drop a kind missing here before
// it gets there, and a kind listed only here has no effect.
constexpr std::array<std::string_view, 4> kAppliedKinds = {"url", "icon", "autofill", "link-open"};

constexpr std::array<std::string_view, 20> kFieldKinds = {
    "name",         "username", "email",  "phone",    "address", "postal",  "country",
    "organization", "jobtitle", "ccname", "ccnumber", "ccexp",   "cccsc",   "birthday",
    "url",          "password", "date",   "search",   "number",  "unknown",
};

constexpr std::size_t kMostFields = 64;
constexpr std::size_t kLongestFieldType = 32;
constexpr std::size_t kLongestFieldName = 120;

// The address when it parses and its scheme is one a tab shows: http, https or about.
std::optional<url::Url> web_or_about(std::string_view value) {
  auto parsed = url::parse(value);
  if (!parsed) return std::nullopt;
  if (parsed->scheme != "http" && parsed->scheme != "https" && parsed->scheme != "about") return std::nullopt;
  return parsed;
}

// A missing member and one that is not a text both give none, so {"kind": 1} reads like an object
// without a kind.
std::optional<std::string> text_member(const Json& object, std::string_view name) {
  auto found = object.find(name);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

// An equal list returns false and sends no event. An empty list still replaces a filled one, which
// is how a tab's fields are cleared.
void apply_field_list(const TabHookContext& context, std::vector<browser::AutofillField> fields) {
  bool replaced = change_tab(*context.browser, context.tab_label, [&](browser::BrowserTab& tab) {
    if (tab.autofill == fields) return false;
    tab.autofill = std::move(fields);
    return true;
  });
  // The session keeps no field list, so nothing is saved.
  if (replaced) emit_tabs_changed_for_tab(parts_of(context), context.tab_label);
}

void open_reported_link(const TabHookContext& context, const std::string& value) {
  auto address = web_or_about(value);
  if (!address) return;
  auto window_label = browser::window_of_tab(*context.browser, context.tab_label);
  if (!window_label) return;
  auto visit = store::latest_visit_of_tab(*context.store, context.tab_label);
  // The link opens at the parsed address's href, not at the text the page sent.
  spawn_link_open_task(*context.shell, std::string(*window_label), address->href(), visit);
}

}  // namespace

std::optional<PageReport> read_page_report(std::string_view message) {
  auto parsed = parse_json_strict(message);
  if (!parsed) return std::nullopt;
  if (parsed->is_object()) {
    auto kind = text_member(*parsed, "kind");
    auto value = text_member(*parsed, "value");
    if (!kind || !value) return std::nullopt;
    return PageReport{std::move(*kind), std::move(*value)};
  }
  // Exactly two texts are needed: ["icon", "x"] is a report, ["icon", "x", "y"] is none.
  if (parsed->is_array() && parsed->size() == 2 && (*parsed)[0].is_string() && (*parsed)[1].is_string()) {
    return PageReport{(*parsed)[0].get<std::string>(), (*parsed)[1].get<std::string>()};
  }
  return std::nullopt;
}

bool is_applied_report_kind(std::string_view kind) {
  return std::find(kAppliedKinds.begin(), kAppliedKinds.end(), kind) != kAppliedKinds.end();
}

std::vector<browser::AutofillField> read_autofill_fields(std::string_view value) {
  auto parsed = parse_json_strict(value);
  if (!parsed || !parsed->is_array()) return {};
  std::vector<browser::AutofillField> read;
  for (const Json& element : *parsed) {
    // One malformed element voids the whole list, while a well-formed field of an unlisted kind is
    // merely skipped further down.
    if (!element.is_object()) return {};
    auto kind = text_member(element, "kind");
    auto type = text_member(element, "type");
    auto name = text_member(element, "name");
    if (!kind || !type || !name) return {};
    read.push_back(browser::AutofillField{std::move(*kind), std::move(*type), std::move(*name)});
  }
  std::vector<browser::AutofillField> kept;
  for (auto& field : read) {
    if (std::find(kFieldKinds.begin(), kFieldKinds.end(), field.kind) == kFieldKinds.end()) continue;
    kept.push_back(browser::AutofillField{std::move(field.kind), take_chars(field.type, kLongestFieldType),
                                          take_chars(field.name, kLongestFieldName)});
    // The limit counts kept fields, not read ones: 70 elements with 10 of unlisted kinds give 60,
    // and 70 accepted ones give the first 64.
    if (kept.size() == kMostFields) break;
  }
  return kept;
}

void handle_page_report(const TabHookContext& context, const PageReport& report, const std::string& engine_address) {
  if (report.kind == "url") {
    // The page may say anything; only the address the engine shows becomes the tab's.
    if (web_or_about(report.value) && report.value == engine_address)
      set_tab_url(parts_of(context), context.tab_label, report.value);
  } else if (report.kind == "icon") {
    set_tab_favicon(parts_of(context), context.tab_label, report.value);
  } else if (report.kind == "autofill") {
    // A document that began before autofill was switched off still starts with it on (its script was
    // made when the view was built); with the setting off the browser keeps no fields of it.
    if (!store::store_autofill(*context.store)) return;
    // An unreadable value is not ignored: it becomes the empty list and clears the fields the tab
    // had.
    apply_field_list(context, read_autofill_fields(report.value));
  } else if (report.kind == "link-open") {
    open_reported_link(context, report.value);
  }
}

}  // namespace qv::page
