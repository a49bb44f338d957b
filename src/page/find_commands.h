// Find in page, per window: the find state each window keeps for its find bar, the operation that
// runs on the engine of the window's active tab and folds its answer into that state, the seven find
// commands, and the search that runs again after a page of the window finished loading.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "browser/browser_parts.h"
#include "browser/records.h"
#include "page/find_engine.h"
#include "platform/shell.h"
#include "util/json.h"

namespace qv::page {

// "supported", "unsupported" or "unavailable".
std::string_view find_support_word(browser::FindSupport support);

// {"support", "query", "case_sensitive", "match_count", "current_match", "open"}, in this order.
Json write_find_state(const browser::FindState& state);

// Folds the engine's answer (none when it gave no usable one) for `tab_id` into `state`; answers the
// state to report.
browser::FindState apply_engine_result(const std::optional<EngineResult>& answer, const std::string& tab_id,
                                       browser::FindState& state);

// Runs `op` on the engine of the window's active tab at this moment and answers the window's state
// afterwards. Call from a worker.
browser::FindState run_find_op(const browser::BrowserParts& parts, std::string_view window_label, const FindOp& op);
// The same with the operation made from the window's state when the operation is numbered, under
// the same lock (a search for the stored query searches the query stored then).
browser::FindState run_find_op_with(const browser::BrowserParts& parts, std::string_view window_label,
                                    const std::function<FindOp(const browser::FindState&)>& make_op);

// The commands, each for the calling window; call from a worker.
browser::FindState find_open(const browser::BrowserParts& parts, std::string_view window_label,
                             const std::optional<std::string>& query);
browser::FindState find_search(const browser::BrowserParts& parts, std::string_view window_label,
                               const std::string& query, bool case_sensitive);
browser::FindState find_next(const browser::BrowserParts& parts, std::string_view window_label);
browser::FindState find_previous(const browser::BrowserParts& parts, std::string_view window_label);
browser::FindState find_refresh(const browser::BrowserParts& parts, std::string_view window_label);
browser::FindState find_close(const browser::BrowserParts& parts, std::string_view window_label);
browser::FindState find_status(const browser::BrowserParts& parts, std::string_view window_label);

// The page-load hook's step when a load finished in any tab of the window: while the bar is open the
// counts are dropped, and a non-empty query is searched again on a worker (refresh_find_after_load).
void find_after_load(const browser::BrowserParts& parts, std::string_view window_label);
// Searches the window's active tab for the stored query and sends "find-changed" to that window alone.
void refresh_find_after_load(const browser::BrowserParts& parts, const std::string& window_label);

}  // namespace qv::page
