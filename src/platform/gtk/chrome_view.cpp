// The chrome web views: served from the embedded table under the application's scheme, with the page
// bridge injected and an invoke channel of their own. Content web views never get the channel.
#include <libsoup/soup.h>

#include "platform/gtk/chrome_process/edit_menu_mark.h"
#include "platform/gtk/gtk_shell.h"
#include "platform/gtk/software_drawing.h"
#include "util/log.h"

namespace qv::platform::gtk {
namespace {

// The page bridge: the window's label, invoke, listen and the window operations. Event delivery goes
// through __QUORVANE_DELIVER__, which only the native side calls.
constexpr const char* kBridgeScript = R"JS((() => {
  const label = __LABEL__;
  const key = __KEY__;
  const listeners = new Map();
  const settle = (reply) => {
    if (reply.ok) return reply.value;
    throw reply.value;
  };
  // A large answer waits under the application's scheme for one fetch; a large array, in pieces
  // fetched one after another, so that no one fetch is large and the page answers between them.
  const fetch_text = (address) =>
    fetch(address, { cache: 'no-store' }).then((response) => {
      if (!response.ok) throw 'the answer could not be read';
      return response.text();
    });
  const fetch_answer = async (address) => JSON.parse(await fetch_text(address));
  // Each piece is an array's text, fetched in parts that are joined before it is parsed.
  const fetch_pieces = async (pieces) => {
    const value = [];
    for (const parts of pieces) {
      let text = '';
      for (const address of parts) text += await fetch_text(address);
      for (const element of JSON.parse(text)) value.push(element);
    }
    return value;
  };
  const send = (name, args) =>
    window.webkit.messageHandlers.quorvane
      .postMessage(JSON.stringify({ key, name, args: args === undefined ? {} : args }))
      .then((text) => {
        const reply = JSON.parse(text);
        if (Array.isArray(reply.pieces)) return fetch_pieces(reply.pieces);
        return typeof reply.fetch === 'string' ? fetch_answer(reply.fetch).then(settle) : settle(reply);
      });
  const operation = (name) => () => send('shell:window|' + name).then(() => undefined);
  const query = (name) => () => send('shell:window|' + name);
  const bridge = Object.freeze({
    label,
    invoke: (command, args) => send(String(command), args === undefined || args === null ? {} : args),
    listen(event, handler) {
      let set = listeners.get(event);
      if (!set) listeners.set(event, (set = new Set()));
      const entry = (payload) => handler(payload);
      set.add(entry);
      return () => { set.delete(entry); };
    },
    window: Object.freeze({
      startDragging: operation('start_dragging'),
      toggleMaximize: operation('toggle_maximize'),
      isMaximized: query('is_maximized'),
      minimize: operation('minimize'),
      close: operation('close'),
    }),
  });
  Object.defineProperty(window, '__QUORVANE__', { value: bridge });
  Object.defineProperty(window, '__QUORVANE_DELIVER__', {
    value: (event, payload) => {
      const set = listeners.get(event);
      if (!set) return;
      for (const handler of [...set]) {
        try { handler(payload); } catch (e) { console.error(e); }
      }
    },
  });
})();)JS";

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

struct ChromeViewData {
  GtkShell* shell;
  std::string label;
};

// {"ok": ok, "value": value} as the bridge reads it.
std::string answer_text(bool ok, const Json& value) {
  return std::string(ok ? R"({"ok":true,"value":)" : R"({"ok":false,"value":)") + to_compact_text(value) + "}";
}

void reply_text(WebKitScriptMessageReply* reply, JSCContext* context, const std::string& text) {
  JSCValue* value = jsc_value_new_string(context, text.c_str());
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
}

void reply_with(WebKitScriptMessageReply* reply, JSCContext* context, bool ok, const Json& value) {
  reply_text(reply, context, answer_text(ok, value));
}

void perform_window_operation(GtkBrowserWindow& window, const std::string& name) {
  if (name == "shell:window|start_dragging") window.start_dragging();
  else if (name == "shell:window|toggle_maximize") window.toggle_maximize();
  else if (name == "shell:window|minimize") window.minimize();
  else if (name == "shell:window|close") window.close();
}

gboolean on_invoke(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data) {
  auto* view_data = static_cast<ChromeViewData*>(data);
  GtkShell& shell = *view_data->shell;
  auto* window = static_cast<GtkBrowserWindow*>(shell.window(view_data->label));
  JSCContext* context = jsc_value_get_context(message);
  if (window == nullptr) return TRUE;

  char* raw = jsc_value_to_string(message);
  auto parsed = parse_json_strict(raw != nullptr ? raw : "");
  g_free(raw);
  if (!parsed || !(*parsed).is_object()) {
    log_line("quorvane: an unreadable command call was dropped");
    return TRUE;
  }
  Json call = std::move(*parsed);
  // A member of another type reads as empty text: the key then fails and the name finds no command.
  auto text_member = [&call](const char* key) {
    auto found = call.find(key);
    return found != call.end() && found->is_string() ? found->get<std::string>() : std::string();
  };
  std::string received_key = text_member("key");
  std::string name = text_member("name");
  const char* address = webkit_web_view_get_uri(window->chrome_view());
  std::string page_address = address != nullptr ? address : "";

  switch (shell.config().judge_call(received_key, shell.invoke_key(), page_address, view_data->label, name)) {
    case CallJudgement::DropWrongKey: log_line(shell.config().wrong_key_line(received_key)); return TRUE;
    case CallJudgement::RefuseAcl:
      reply_with(reply, context, false, Json(shell.config().refusal_text(name)));
      return TRUE;
    case CallJudgement::ShellOperation:
      // Answered before the operation runs: closing the window takes the view with it.
      reply_with(reply, context, true,
                 name == "shell:window|is_maximized" ? Json(window->is_maximized()) : Json(nullptr));
      perform_window_operation(*window, name);
      return TRUE;
    case CallJudgement::Dispatch: break;
  }

  // The chrome's ready call comes once it has mounted and applied its first answers: its window can show.
  if (name == "browser_ui_ready") window->on_chrome_ready(true);

  CommandRequest request;
  request.name = name;
  request.payload = call.contains("args") ? call["args"] : Json(nullptr);
  request.window_label = view_data->label;
  webkit_script_message_reply_ref(reply);
  g_object_ref(context);
  auto answered = std::make_shared<std::atomic<bool>>(false);
  CommandReply answer = [&shell, reply, context, answered](bool ok, Json value) {
    if (answered->exchange(true)) return;  // a call is answered once
    // The text is made on the answering thread, so a worker's large answer costs the main thread
    // only its hand-over.
    std::string text;
    std::vector<std::string> pieces;
    if (ok && value.is_array()) pieces = answer_pieces(value, HandedAnswers::kPieceBytes);
    if (pieces.size() > 1 || (pieces.size() == 1 && pieces[0].size() >= HandedAnswers::kHandOverBytes)) {
      Json paths = Json::array();
      for (const auto& piece : pieces) {
        Json parts = Json::array();
        for (auto& part : text_parts(piece, HandedAnswers::kPieceBytes)) {
          parts.push_back(shell.config().app_origin + shell.handed_answers().keep(std::move(part)));
        }
        paths.push_back(std::move(parts));
      }
      text = to_compact_text(Json{{"pieces", std::move(paths)}});
    } else {
      text = answer_text(ok, value);
    }
    if (text.size() >= HandedAnswers::kHandOverBytes) {
      text = to_compact_text(Json{{"fetch", shell.config().app_origin + shell.handed_answers().keep(std::move(text))}});
    }
    auto send = [reply, context, text = std::move(text)] {
      reply_text(reply, context, text);
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    };
    if (shell.is_main_thread()) {
      send();
    } else {
      shell.run_on_main(std::move(send));
    }
  };
  shell.hooks().command(shell, std::move(request), std::move(answer));
  return TRUE;
}

// Chrome views show the application's own pages only; anything else would run with the bridge.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  auto* shell = static_cast<GtkShell*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  std::string prefix = shell->config().app_origin + "/";
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION || uri == nullptr ||
      std::string(uri).rfind(prefix, 0) != 0) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  return FALSE;
}

// The edit actions a text field of the chrome offers on the right button, in menu order; a zero
// label marks the separator before the last one.
struct EditAction {
  WebKitContextMenuAction action;
  const char* id;
  const char* label;
};
constexpr EditAction kEditActions[] = {
    {WEBKIT_CONTEXT_MENU_ACTION_CUT, "edit-cut", "Cut"},
    {WEBKIT_CONTEXT_MENU_ACTION_COPY, "edit-copy", "Copy"},
    {WEBKIT_CONTEXT_MENU_ACTION_PASTE, "edit-paste", "Paste"},
    {WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION, nullptr, nullptr},
    {WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL, "edit-select-all", "Select All"},
};

// The chrome's web process marks a menu opened on an element that stands for a text field (the address
// in short form, which becomes the address field as the button goes down): the engine offered the
// menu of that element, so the edit actions are made here; they act on the field then focused.
bool marked_for_edit_menu(WebKitContextMenu* menu) {
  GVariant* mark = webkit_context_menu_get_user_data(menu);
  return mark != nullptr && g_variant_is_of_type(mark, G_VARIANT_TYPE_STRING) &&
         std::string_view(g_variant_get_string(mark, nullptr)) == QV_EDIT_MENU_MARK;
}

// The engine's page menu (back, forward, stop, reload) would act on the chrome itself. The chrome opens
// its own menus where it has one (a tab's), so the engine's menu only ever shows in a text field, cut
// down to the edit actions, which keep the engine's own enabled state and clipboard handling; a right
// click anywhere else shows nothing.
gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, WebKitHitTestResult* hit, gpointer data) {
  auto* window = static_cast<GtkBrowserWindow*>(data);
  std::vector<WebKitContextMenuItem*> offered;
  if (webkit_hit_test_result_context_is_editable(hit)) {
    for (GList* entry = webkit_context_menu_get_items(menu); entry != nullptr; entry = entry->next) {
      offered.push_back(WEBKIT_CONTEXT_MENU_ITEM(g_object_ref(entry->data)));
    }
  } else if (marked_for_edit_menu(menu)) {
    for (const EditAction& edit : kEditActions) {
      if (edit.id == nullptr) continue;
      WebKitContextMenuItem* item = webkit_context_menu_item_new_from_stock_action(edit.action);
      offered.push_back(WEBKIT_CONTEXT_MENU_ITEM(g_object_ref_sink(item)));
    }
  } else {
    return TRUE;
  }
  webkit_context_menu_remove_all(menu);
  std::vector<MenuItem> shown;
  for (const EditAction& edit : kEditActions) {
    if (edit.id == nullptr) {
      if (!shown.empty()) {
        webkit_context_menu_append(menu, webkit_context_menu_item_new_separator());
        shown.push_back(MenuItem{});
      }
      continue;
    }
    for (WebKitContextMenuItem* item : offered) {
      if (webkit_context_menu_item_get_stock_action(item) != edit.action) continue;
      webkit_context_menu_append(menu, item);
      shown.push_back(MenuItem{edit.id, edit.label});
      break;
    }
  }
  for (WebKitContextMenuItem* item : offered) g_object_unref(item);
  if (!shown.empty() && shown.back().is_separator()) {
    webkit_context_menu_remove(menu, webkit_context_menu_last(menu));
    shown.pop_back();
  }
  if (shown.empty()) return TRUE;
  window->on_engine_menu_shown(std::move(shown));
  return FALSE;
}

void finish_app_request(WebKitURISchemeRequest* request, const GtkShell& shell, int status,
                        const std::string& media_type, GBytes* bytes) {
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), status == 200 ? "OK" : "Not Found");
  webkit_uri_scheme_response_set_content_type(response, media_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Security-Policy", shell.config().content_security_policy.c_str());
  soup_message_headers_append(headers, "Content-Type", media_type.c_str());
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

// The bytes of a kept answer without a copy: they keep the text alive until the engine has read them.
GBytes* answer_bytes(std::shared_ptr<const std::string> text) {
  auto* owner = new std::shared_ptr<const std::string>(std::move(text));
  return g_bytes_new_with_free_func((*owner)->data(), (*owner)->size(),
                                    [](gpointer data) {
                                      delete static_cast<std::shared_ptr<const std::string>*>(data);
                                    },
                                    owner);
}

void serve_app_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* shell = static_cast<GtkShell*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  std::string origin_prefix = shell->config().app_origin + "/";
  ServedFile file;
  if (uri == nullptr || std::string(uri).rfind(origin_prefix, 0) != 0) {
    file = ServedFile{404, "text/plain; charset=utf-8", "not found"};
  } else {
    std::string path = std::string(uri).substr(origin_prefix.size() - 1);
    if (path.starts_with(HandedAnswers::kPathPrefix)) {
      if (auto text = shell->handed_answers().take(path)) {
        GBytes* bytes = answer_bytes(std::move(text));
        finish_app_request(request, *shell, 200, "application/json; charset=utf-8", bytes);
        g_bytes_unref(bytes);
        return;
      }
      file = ServedFile{404, "text/plain; charset=utf-8", "not found"};
    } else {
      file = shell->config().serve_file(path);
    }
  }
  GBytes* bytes = g_bytes_new(file.body.data(), file.body.size());
  finish_app_request(request, *shell, file.status, file.media_type, bytes);
  g_bytes_unref(bytes);
}

// The software GL driver composites the whole chrome again at each frame unless the engine is told
// which areas changed: a typed key then costs the chrome's web process twice the driver's work of a
// key in a plain page, on the very processors a busy machine is short of. With the changed areas
// only those are composited again.
void composite_only_changed_areas(WebKitSettings* settings) {
  WebKitFeatureList* features = webkit_settings_get_all_features();
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    if (g_str_equal(webkit_feature_get_identifier(feature), "UseDamagingInformationForCompositing")) {
      webkit_settings_set_feature_enabled(settings, feature, TRUE);
    }
  }
  webkit_feature_list_unref(features);
}

}  // namespace

void register_app_scheme(GtkShell& shell, WebKitWebContext* context) {
  webkit_web_context_register_uri_scheme(context, shell.config().app_scheme.c_str(), serve_app_request, &shell,
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, shell.config().app_scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, shell.config().app_scheme.c_str());
}

WebKitWebView* create_chrome_view(GtkShell& shell, GtkBrowserWindow& window, const WindowConfig& config) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  std::string script = replace_all(kBridgeScript, "__LABEL__", to_compact_text(Json(window.label())));
  script = replace_all(script, "__KEY__", to_compact_text(Json(shell.invoke_key())));
  WebKitUserScript* bridge = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, bridge);
  webkit_user_script_unref(bridge);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "quorvane", nullptr);
  if (draws_without_gpu()) {
    // Drawn in memory, a backdrop blur is computed again over its whole area at every frame of the
    // chrome: ten times the cost of the rest of the frame, so each typed key waited for the one before.
    // Behind the chrome's blurred bars lies only its own plain background, so they look the same.
    // The bars' box (".chrome", which holds the open suggestions too) loses its faint shadow and edge
    // line: with either, the engine paints the whole box again at each key instead of what changed.
    WebKitUserStyleSheet* flat = webkit_user_style_sheet_new(
        "* { backdrop-filter: none !important; -webkit-backdrop-filter: none !important; }\n"
        ".chrome { box-shadow: none !important; }",
        WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
    webkit_user_content_manager_add_style_sheet(content, flat);
    webkit_user_style_sheet_unref(flat);
  }
  auto* view_data = new ChromeViewData{&shell, window.label()};
  g_signal_connect_data(
      content, "script-message-with-reply-received::quorvane", G_CALLBACK(on_invoke), view_data,
      [](gpointer data, GClosure*) { delete static_cast<ChromeViewData*>(data); }, GConnectFlags(0));

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  // The chrome keeps the engine's compositor even without a GPU, where it runs on the software GL driver
  // and costs the chrome's web process about 45 MiB (GL contexts, their rasteriser threads, buffers of
  // the view). Painted without it, every typed key was painted on the chrome's main thread, 10 ms a key
  // against 7 with it: on an idle machine that still kept up, but with the processors shared the keys
  // queued behind each other and the field fell a second behind the typing.
  if (draws_without_gpu()) composite_only_changed_areas(settings);

  // Every chrome is the application's own trusted page: all of them share one web process, started by
  // the first and kept while any chrome lives. Each keeps its own content manager (its label and bridge).
  WebKitWebView* sibling = shell.any_chrome_view();
  // A related view takes its web context and network session from its sibling.
  auto* view = sibling != nullptr
                   ? WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", sibling, "user-content-manager",
                                                  content, "settings", settings, nullptr))
                   : WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", shell.chrome_context(),
                                                  "network-session", shell.chrome_session(), "user-content-manager",
                                                  content, "settings", settings, nullptr));
  g_object_unref(content);
  g_object_unref(settings);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), &shell);
  g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), &window);
  g_signal_connect(view, "context-menu-dismissed", G_CALLBACK(+[](WebKitWebView*, gpointer data) {
                     static_cast<GtkBrowserWindow*>(data)->on_engine_menu_shown({});
                   }),
                   &window);
  // No native file drop on the chrome: a file dragged onto a window opens nothing.
  gtk_widget_set_hexpand(GTK_WIDGET(view), TRUE);
  gtk_widget_set_vexpand(GTK_WIDGET(view), TRUE);
  std::string page = shell.config().app_origin + "/" + config.page;
  webkit_web_view_load_uri(view, page.c_str());
  return view;
}

}  // namespace qv::platform::gtk
