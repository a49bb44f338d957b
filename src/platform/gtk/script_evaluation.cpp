/*
 * Wraps the expression in an async function body, has WebKit run it, and turns the outcome into a
 * Result for the caller. The callback crosses the C interface as a heap copy, which the completion
 * lambda takes back and frees when it returns, after a failure as after a value.
 */
#include "platform/gtk/script_evaluation.h"

#include <memory>

namespace qv::platform::gtk {

void evaluate_expression(WebKitWebView* view, const std::string& script, const char* world,
                         std::function<void(Result<Json>)> done) {
  // The line break keeps a script that ends in a // comment from swallowing the closing
  // parenthesis.
  std::string body = "return await (" + script + "\n);";
  auto* callback = new std::function<void(Result<Json>)>(std::move(done));
  webkit_web_view_call_async_javascript_function(
      view, body.c_str(), -1, nullptr, world, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::function<void(Result<Json>)>> finish(
            static_cast<std::function<void(Result<Json>)>*>(data));
        GError* failure = nullptr;
        JSCValue* value =
            webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &failure);
        if (value == nullptr) {
          std::string message = failure != nullptr ? failure->message : "evaluation failed";
          if (failure != nullptr) g_error_free(failure);
          (*finish)(error(message));
          return;
        }
        char* text = jsc_value_is_undefined(value) ? nullptr : jsc_value_to_json(value, 0);
        // Stays null for undefined, and also when the value yields no JSON text or the text does
        // not parse.
        Json json = nullptr;
        if (text != nullptr) {
          if (auto parsed = parse_json_strict(text)) json = std::move(*parsed);
          g_free(text);
        }
        g_object_unref(value);
        (*finish)(std::move(json));
      },
      callback);
}

}  // namespace qv::platform::gtk
