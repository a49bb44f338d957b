// The live markup of the page in a window's active tab, framed as a standalone document (the
// saved-page document), and the view-source tabs that show it.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "browser/browser_parts.h"
#include "browser/browser_state.h"
#include "platform/shell.h"
#include "util/json.h"
#include "util/result.h"

namespace qv::page {

// The script run in the page: the JSON text of {html, title}, or null without a root element or when
// anything throws.
extern const std::string_view kCaptureScript;

// The most markup a page may have, in UTF-8 bytes.
inline constexpr std::size_t kMaxPageSourceBytes = 4 * 1024 * 1024;

// The title made safe inside an HTML comment: "&", "<", ">" escaped, and "--" as "&#45;&#45;".
std::string escape_title(std::string_view title);
// The saved-page document: the doctype, a comment line, the escaped title in a comment, the markup.
std::string saved_page_document(std::string_view title, std::string_view html);

// Reads the capture script's answer (a JSON string holding the object {html, title}) into the
// saved-page document. Failures: "the page did not answer", "there is nothing on this page to save",
// "this page is too large to save ({} MB of source)".
Result<std::string> read_page_capture(const Json& answer);

// How long a page has to answer: 1.5 s. Tests shorten it; zero restores it.
inline constexpr std::chrono::milliseconds kPageAnswerWait{1500};
void set_page_answer_wait_for_testing(std::chrono::milliseconds wait);

// Captures the active tab of `window_label` as the saved-page document. "this page has no document"
// for a window without an active web page, else the failures above. Call from a worker.
Result<std::string> capture_page_source(const browser::BrowserParts& parts, std::string_view window_label);

// The address of the window's active tab, or none.
std::optional<std::string> active_tab_url(browser::BrowserState& state, std::string_view window_label);

// The command "view_source": captures the active page of `window_label` and opens a tab at
// "quorvane//viewsource" whose source is held before the chrome hears of the tab. Answers the new
// tab as JSON. Call from a worker.
Result<Json> view_source(const browser::BrowserParts& parts, std::string_view window_label);

// The command "view_source_for": {"source","from"} held for the tab, or null.
Json view_source_for(browser::BrowserState& state, std::string_view tab_id);

}  // namespace qv::page
