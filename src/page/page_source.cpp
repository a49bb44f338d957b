/*
 * Turns the live markup of a window's active tab into a standalone document and keeps such
 * documents for view-source tabs. A capture goes from the calling thread to the main thread, where
 * the script is started in the tab's view, and comes back through a promise the caller waits on
 * for a limited time. The script's answer is then checked and framed with a comment header.
 * view_source stores the result under the new tab's id, and view_source_for later reads it from
 * the same map. The caller blocks while the main thread works, so a capture must not start on the
 * main thread.
 */
#include "page/page_source.h"

#include <atomic>
#include <future>
#include <memory>

#include "browser/address.h"
#include "browser/tab_view.h"
#include "browser/tabs.h"
#include "page/find_engine.h"
#include "util/white_space.h"

namespace qv::page {
namespace {

// Zero or less means no override. Atomic, because the setter and a waiting worker may run on
// different threads.
std::atomic<std::int64_t> answer_wait_override_ms{0};

std::chrono::milliseconds answer_wait() {
  std::int64_t override_ms = answer_wait_override_ms.load();
  return override_ms > 0 ? std::chrono::milliseconds(override_ms) : kPageAnswerWait;
}

constexpr std::string_view kNoAnswer = "the page did not answer";
constexpr std::string_view kNoDocument = "this page has no document";

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  // The search goes on behind the inserted text, so a replacement that itself contains `from`, as
  // the one for "&" does, is not matched again. `from` must not be empty, since an empty text is
  // found at every position.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// The capture script's answer from the view `webview_label`: none when the view is gone, the engine
// refused the script, or nothing came in time.
Result<Json> ask_page(platform::Shell& shell, const std::string& webview_label) {
  // Shared by the main-thread job and the script's callback, so the promise outlives this call
  // when the wait runs out. A late answer then goes to a promise nobody reads.
  auto sender = std::make_shared<std::promise<Result<Json>>>();
  std::future<Result<Json>> answer = sender->get_future();
  shell.run_on_main([&shell, webview_label, sender]() mutable {
    platform::ContentView* view = shell.content_view(webview_label);
    if (view == nullptr) {
      sender->set_value(error(std::string(kNoDocument)));
      return;
    }
    // The program's own script world: the page's replacements of the built-ins cannot reach it.
    view->evaluate_in_page_scripts(std::string(kCaptureScript), [sender](Result<Json> value) {
      try {
        sender->set_value(std::move(value));
      } catch (const std::future_error&) {
        // Answered twice: the first answer stands.
      }
    });
  });
  // Gives up this function's share. If the job or the callback is destroyed without answering, the
  // last share goes with it and the future becomes ready with an exception at once; with a share
  // kept here the caller would sit out the full wait.
  sender.reset();
  if (answer.wait_for(answer_wait()) != std::future_status::ready) return error(std::string(kNoAnswer));
  try {
    return answer.get();
  } catch (const std::future_error&) {
    return error(std::string(kNoAnswer));  // the loop dropped the job unrun
  }
}

}  // namespace

// The object is turned into text inside the page, so the answer is one JSON string, which
// read_page_capture has to parse a second time.
const std::string_view kCaptureScript =
    "(function () {\n"
    "  try {\n"
    "    var root = document.documentElement;\n"
    "    if (!root) return null;\n"
    "    return JSON.stringify({\n"
    "      html: root.outerHTML,\n"
    "      title: String(document.title || \"\")\n"
    "    });\n"
    "  } catch (error) {\n"
    "    return null;\n"
    "  }\n"
    "})()";

std::string escape_title(std::string_view title) {
  std::string text(title);
  // The ampersand comes first, because the later replacements write ampersands of their own that
  // must stay as they are. With three hyphens in a row the first two are escaped and the third
  // stands alone, so no pair is left to end the comment early.
  replace_all(text, "&", "&amp;");
  replace_all(text, "<", "&lt;");
  replace_all(text, ">", "&gt;");
  replace_all(text, "--", "&#45;&#45;");
  return text;
}

std::string saved_page_document(std::string_view title, std::string_view html) {
  std::string document = "<!DOCTYPE html>\n<!-- Saved by Quorvane from the live page. -->\n<!-- Title: ";
  document += escape_title(title);
  document += " -->\n";
  document += html;
  return document;
}

Result<std::string> read_page_capture(const Json& answer) {
  // A null from the script, meaning no root element or an exception, ends here too and reads as no
  // answer.
  if (!answer.is_string()) return error(std::string(kNoAnswer));
  auto captured = parse_json_strict(answer.get_ref<const std::string&>());
  if (!captured || !captured->is_object()) return error(std::string(kNoAnswer));
  auto html = captured->find("html");
  auto title = captured->find("title");
  if (html == captured->end() || !html->is_string() || title == captured->end() || !title->is_string()) {
    return error(std::string(kNoAnswer));
  }
  const std::string& markup = html->get_ref<const std::string&>();
  if (is_blank(markup)) return error("there is nothing on this page to save");
  // Exactly 4 MiB still passes. The message divides in whole numbers, so 5,767,168 bytes (5.5 MiB)
  // are reported as 5 MB.
  if (markup.size() > kMaxPageSourceBytes) {
    return error("this page is too large to save (" + std::to_string(markup.size() / (1024 * 1024)) + " MB of source)");
  }
  return saved_page_document(title->get_ref<const std::string&>(), markup);
}

void set_page_answer_wait_for_testing(std::chrono::milliseconds wait) { answer_wait_override_ms = wait.count(); }

Result<std::string> capture_page_source(const browser::BrowserParts& parts, std::string_view window_label) {
  auto active = active_tab_webview(parts.state, window_label);
  if (!active) return error(std::string(kNoDocument));
  auto answer = ask_page(parts.shell, active->webview_label);
  if (!answer) return error(answer.error());
  return read_page_capture(*answer);
}

std::optional<std::string> active_tab_url(browser::BrowserState& state, std::string_view window_label) {
  return state.windows.with([&](std::vector<browser::BrowserWindow>& windows) -> std::optional<std::string> {
    const browser::BrowserWindow& record = browser::window_record(windows, window_label);
    if (!record.active_tab) return std::nullopt;
    for (const auto& tab : record.tabs) {
      // Copied into the result, so the caller holds no reference into the window records.
      if (tab.id == *record.active_tab) return tab.url;
    }
    return std::nullopt;
  });
}

Result<Json> view_source(const browser::BrowserParts& parts, std::string_view window_label) {
  auto& state = parts.state;
  std::string from = active_tab_url(state, window_label).value_or("");
  auto document = capture_page_source(parts, window_label);
  if (!document) return error(document.error());
  browser::ViewSourceEntry entry{std::move(*document), std::move(from)};
  std::string address = std::string(browser::kInternalScheme) + "//viewsource";
  auto opened = browser::open_tab_then(parts, window_label, address, [&](const browser::BrowserTab& tab) {
    // Stored from inside the callback, while the tab is still being opened. Stored after the call
    // returned, it could be missing when the new tab asks for its source. The entry is moved, so
    // the callback can serve one tab only.
    state.page_sources.with([&](auto& sources) { sources.insert_or_assign(tab.id, std::move(entry)); });
  });
  if (!opened) return error(opened.error());
  return browser::tab_view_json(browser::tab_view_of(*opened));
}

Json view_source_for(browser::BrowserState& state, std::string_view tab_id) {
  auto entry = state.page_sources.with([&](auto& sources) -> std::optional<browser::ViewSourceEntry> {
    auto found = sources.find(tab_id);
    if (found == sources.end()) return std::nullopt;
    // Copied and left in place, so asking again for the same tab gives the same source.
    return found->second;
  });
  if (!entry) return nullptr;
  Json answer = Json::object();
  answer["source"] = entry->source;
  answer["from"] = entry->from;
  return answer;
}

}  // namespace qv::page
