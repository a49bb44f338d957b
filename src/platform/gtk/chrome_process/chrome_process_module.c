// Loaded by the chrome's web process only: the chrome's web context names this module's folder, the
// tabs' context does not. The chrome is a small interface whose scripts run in short bursts (a render
// on an event, a command's answer); the engine's optimizing compilers would still compile its hot
// functions during start-up and keep their code and working memory, about 10 MiB for a window. Its
// scripts run in the interpreter and the baseline compiler instead. Options are read when the script
// engine starts its first page, which is after a module's initialization.
//
// It also marks the menus the right button opens on an element that stands for a text field.
#include <jsc/jsc.h>
#include <webkit/webkit-web-process-extension.h>

#include "edit_menu_mark.h"

G_MODULE_EXPORT void webkit_web_process_extension_initialize(WebKitWebProcessExtension* extension);

static gboolean is_marked_for_edit_menu(WebKitWebHitTestResult* hit) {
  JSCValue* node = webkit_web_hit_test_result_get_js_node(hit, NULL);
  if (node == NULL) return FALSE;
  gboolean marked = FALSE;
  if (jsc_value_object_has_property(node, "closest")) {
    JSCValue* found = jsc_value_object_invoke_method(node, "closest", G_TYPE_STRING, "[data-edit-menu]", G_TYPE_NONE);
    marked = found != NULL && jsc_value_is_object(found);
    if (found != NULL) g_object_unref(found);
  }
  g_object_unref(node);
  return marked;
}

static gboolean on_context_menu(WebKitWebPage* page, WebKitContextMenu* menu, WebKitWebHitTestResult* hit,
                                gpointer data) {
  (void)page;
  (void)data;
  // The engine built the menu for the element under the pointer, which the chrome turns into the
  // field as the button goes down.
  if (webkit_web_hit_test_result_context_is_editable(hit) || !is_marked_for_edit_menu(hit)) return FALSE;
  webkit_context_menu_set_user_data(menu, g_variant_new_string(QV_EDIT_MENU_MARK));
  return TRUE;
}

static void on_page_created(WebKitWebProcessExtension* extension, WebKitWebPage* page, gpointer data) {
  (void)extension;
  (void)data;
  g_signal_connect(page, "context-menu", G_CALLBACK(on_context_menu), NULL);
}

G_MODULE_EXPORT void webkit_web_process_extension_initialize(WebKitWebProcessExtension* extension) {
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), NULL);
  if (!jsc_options_set_boolean(JSC_OPTIONS_USE_DFG, FALSE) || !jsc_options_set_boolean(JSC_OPTIONS_USE_FTL, FALSE)) {
    g_warning("chrome process: the script engine kept its optimizing compilers");
  }
}
