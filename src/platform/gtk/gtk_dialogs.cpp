// The shell's clipboard and native save dialog.
#include <memory>

#include "platform/gtk/gtk_shell.h"

namespace qv::platform::gtk {

// Puts text on the display's clipboard and asks the person where to save a page, both after a
// main-thread check. The save dialog does not block: its request fills a native chooser, and the
// answer comes back later through the callback, as a path or as nothing. An answer armed
// beforehand takes the chooser's place for one request.
Status GtkShell::write_clipboard_text(const std::string& text) {
  assert_on_main_thread(*this);
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return error("there is no display to hold the clipboard");
  gdk_clipboard_set_text(gdk_display_get_clipboard(display), text.c_str());
  return ok_status();
}

void GtkShell::show_save_dialog(const SaveDialogRequest& request, DialogAnswer done) {
  assert_on_main_thread(*this);
  if (auto armed = take_next_dialog_answer()) {
    run_on_main([done = std::move(done), path = std::move(*armed)]() mutable { done(std::move(path)); });
    return;
  }
  // The native chooser goes through the desktop portal where there is one.
  GtkWindow* parent = gtk_application_get_active_window(application());
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new("Save page", parent, GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  for (const FileFilter& filter : request.filters) {
    GtkFileFilter* entry = gtk_file_filter_new();
    gtk_file_filter_set_name(entry, filter.name.c_str());
    // Suffixes are given without the dot: "html" matches page.html, and a file needs to match just
    // one of the filter's extensions.
    for (const std::string& extension : filter.extensions) gtk_file_filter_add_suffix(entry, extension.c_str());
    gtk_file_chooser_add_filter(chooser, entry);
    g_object_unref(entry);
  }
  if (request.folder) {
    GFile* folder = g_file_new_for_path(request.folder->c_str());
    // The null error argument means a folder that can't be set is ignored and the dialog still
    // opens.
    gtk_file_chooser_set_current_folder(chooser, folder, nullptr);
    g_object_unref(folder);
  }
  gtk_file_chooser_set_current_name(chooser, request.file_name.c_str());
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  // The callback must outlive this function, so it moves to the heap; the response handler takes
  // it back and frees it.
  auto* answer = new DialogAnswer(std::move(done));
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkNativeDialog* shown, int response, gpointer data) {
                     std::unique_ptr<DialogAnswer> finish(static_cast<DialogAnswer*>(data));
                     std::optional<std::string> path;
                     if (response == GTK_RESPONSE_ACCEPT) {
                       if (GFile* file = gtk_file_chooser_get_file(GTK_FILE_CHOOSER(shown))) {
                         // A file with no local path gives null here, so the caller gets the same
                         // empty answer as for a cancel.
                         if (char* chosen = g_file_get_path(file)) {
                           path = chosen;
                           g_free(chosen);
                         }
                         g_object_unref(file);
                       }
                     }
                     gtk_native_dialog_destroy(shown);
                     // Drops the reference held since creation, which kept the dialog alive while
                     // it was shown.
                     g_object_unref(shown);
                     (*finish)(std::move(path));
                   }),
                   answer);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace qv::platform::gtk
