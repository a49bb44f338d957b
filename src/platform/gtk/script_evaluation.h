// Runs a script expression in a web view's page and hands back its value as JSON.
#pragma once

#include <webkit/webkit.h>

#include <functional>
#include <string>

#include "util/json.h"
#include "util/result.h"

namespace qv::platform::gtk {

// `script` is an expression, evaluated as the body of an async function, so a promise it gives is
// awaited (never through eval: the chrome's content security policy forbids that). `world` null is the
// page's own world. `done` runs on the main thread with the value as JSON (null for undefined) or the
// engine's error text.
void evaluate_expression(WebKitWebView* view, const std::string& script, const char* world,
                         std::function<void(Result<Json>)> done);

}  // namespace qv::platform::gtk
