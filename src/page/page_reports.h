// The facts pages report through the content script: a same-document address change ("url"), the
// page's icon ("icon"), the fillable form fields it recognised ("autofill") and a link the user asked
// to open in a new window ("link-open"). Each report arrives as the text of a JSON object {"kind",
// "value"} on the tab's page-message channel, which only the page scripts' world can reach.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "browser/records.h"
#include "page/navigation_policy.h"
#include "platform/shell.h"

namespace qv::page {

struct PageReport {
  std::string kind;
  std::string value;
  bool operator==(const PageReport&) const = default;
};

// The report in `message`: a JSON object whose "kind" and "value" are texts (other members ignored,
// none given twice), or the array [kind, value]; none for anything else, trailing text included.
std::optional<PageReport> read_page_report(std::string_view message);

// Whether `kind` is one of the four kinds the browser applies.
bool is_applied_report_kind(std::string_view kind);

// The field list of an "autofill" report: fields whose kind is one of the 20 accepted words, their
// type cut to 32 characters and name to 120, at most 64 of them. A value that is not a JSON array of
// {"kind","type","name"} texts gives the empty list.
std::vector<browser::AutofillField> read_autofill_fields(std::string_view value);

// Applies one report of the tab in `context`. `engine_address` is the address the tab's web view
// showed when the report arrived: the tab's address follows the engine, so a "url" report is applied
// only when it names that same address. Called on the main thread as each report arrives, so a tab's
// reports apply in order and its "tabs-changed" snapshots reach the chrome in the order they were
// taken (a snapshot sent from a worker could land after a newer one and undo it); it takes one lock at
// a time and waits for nothing.
void handle_page_report(const TabHookContext& context, const PageReport& report, const std::string& engine_address);

}  // namespace qv::page
