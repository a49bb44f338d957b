// File dialogs through GtkFileChooserNative, which goes through the desktop portal when there is one
// (sandboxed or portal-using desktops) and shows GTK's own chooser otherwise.
#include "platform/gtk/gtk_shell.h"

#include <algorithm>
#include <vector>

namespace qv::platform::gtk {
namespace {

// A dialog on screen together with the callback waiting for its answer. It owns the reference that
// creating the chooser gave; whichever of on_response and drop_file_dialogs reaches it first takes
// it off the list, drops that reference and deletes it.
struct PendingDialog {
  GtkFileChooserNative* chooser = nullptr;
  FileDialogCallback done;
};

// The dialogs showing now (main thread only), so that an ending program can drop them.
std::vector<PendingDialog*>& open_dialogs() {
  static std::vector<PendingDialog*> dialogs;
  return dialogs;
}

void forget(PendingDialog* pending) {
  auto& dialogs = open_dialogs();
  dialogs.erase(std::remove(dialogs.begin(), dialogs.end(), pending), dialogs.end());
}

GtkFileChooserAction chooser_action(FileDialogRequest::Mode mode) {
  switch (mode) {
    case FileDialogRequest::Mode::Save: return GTK_FILE_CHOOSER_ACTION_SAVE;
    case FileDialogRequest::Mode::Folder: return GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
    case FileDialogRequest::Mode::Open: break;
  }
  // Open arrives here by its break, so the function returns a value on every path.
  return GTK_FILE_CHOOSER_ACTION_OPEN;
}

const char* accept_label(FileDialogRequest::Mode mode) {
  switch (mode) {
    case FileDialogRequest::Mode::Save: return "_Save";
    case FileDialogRequest::Mode::Folder: return "_Select";
    case FileDialogRequest::Mode::Open: break;
  }
  return "_Open";
}

void on_response(GtkNativeDialog* dialog, int response, gpointer data) {
  auto* pending = static_cast<PendingDialog*>(data);
  // Any response but accept, such as closing the dialog, counts as cancelled. An accepted one
  // counts as dropped until a local path is found, since a file on a remote location can have
  // none.
  FileDialogAnswer answer = FileDialogAnswer::cancelled();
  if (response == GTK_RESPONSE_ACCEPT) {
    answer = FileDialogAnswer::dropped();
    if (GFile* file = gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog)); file != nullptr) {
      if (char* path = g_file_get_path(file); path != nullptr) {
        answer = FileDialogAnswer::chosen(path);
        g_free(path);
      }
      g_object_unref(file);
    }
  }
  // The callback is moved out and runs last, after the record is gone from the list. It may thus
  // open another dialog or call drop_file_dialogs without meeting this one again. The signal
  // emission keeps its own reference to the chooser, so releasing ours here does not free it under
  // GTK.
  auto done = std::move(pending->done);
  forget(pending);
  g_object_unref(pending->chooser);
  delete pending;
  if (done) done(std::move(answer));
}

}  // namespace

void drop_file_dialogs() {
  // The loop walks a local list, so the shared one is already empty while the dialogs are torn
  // down.
  auto dialogs = std::move(open_dialogs());
  open_dialogs().clear();
  for (PendingDialog* pending : dialogs) {
    // Taken off first, so no late response can reach on_response with a deleted record.
    g_signal_handlers_disconnect_by_data(pending->chooser, pending);
    // Destroying hides the dialog but releases no reference of ours, hence the unref that follows.
    gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(pending->chooser));
    g_object_unref(pending->chooser);
    delete pending;  // the callback goes uncalled: the waiting task learns the request was dropped
  }
}

void GtkShell::present_file_dialog(const FileDialogRequest& request, FileDialogCallback done) {
  // The dialog belongs to the window in front, and keeps it from input while it shows.
  GtkWindow* parent = gtk_application_get_active_window(application());
  GtkFileChooserNative* chooser =
      gtk_file_chooser_native_new(nullptr, parent, chooser_action(request.mode), accept_label(request.mode), "_Cancel");
  if (parent != nullptr) gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  if (!request.filter_name.empty()) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, request.filter_name.c_str());
    // Suffixes go without the dot and match in either case: "pdf" also finds "A.PDF".
    for (const auto& extension : request.extensions) gtk_file_filter_add_suffix(filter, extension.c_str());
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), filter);
    g_object_unref(filter);
  }
  if (request.mode == FileDialogRequest::Mode::Save && !request.proposed_name.empty()) {
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), request.proposed_name.c_str());
  }
  if (!request.folder.empty()) {
    GFile* folder = g_file_new_for_path(request.folder.c_str());
    // The null error argument makes the folder a mere preference: if it cannot be set, the dialog
    // still opens.
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), folder, nullptr);
    g_object_unref(folder);
  }
  auto* pending = new PendingDialog{chooser, std::move(done)};
  open_dialogs().push_back(pending);
  // Listed and connected before it is shown, so no answer can come before there is a record to
  // receive it.
  g_signal_connect(chooser, "response", G_CALLBACK(on_response), pending);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

}  // namespace qv::platform::gtk
