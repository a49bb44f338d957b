// Loaded by the chrome's web process only: the chrome's web context names this module's folder, the
// tabs' context does not. The chrome is a small interface whose scripts run in short bursts (a render
// on an event, a command's answer); the engine's optimizing compilers would still compile its hot
// functions during start-up and keep their code and working memory, about 10 MiB for a window. Its
// scripts run in the interpreter and the baseline compiler instead. Options are read when the script
// engine starts its first page, which is after a module's initialization.
#include <jsc/jsc.h>
#include <webkit/webkit-web-process-extension.h>

G_MODULE_EXPORT void webkit_web_process_extension_initialize(WebKitWebProcessExtension* extension);

G_MODULE_EXPORT void webkit_web_process_extension_initialize(WebKitWebProcessExtension* extension) {
  (void)extension;
  if (!jsc_options_set_boolean(JSC_OPTIONS_USE_DFG, FALSE) || !jsc_options_set_boolean(JSC_OPTIONS_USE_FTL, FALSE)) {
    g_warning("chrome process: the script engine kept its optimizing compilers");
  }
}
