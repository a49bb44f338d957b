// File dialogs through GtkFileChooserNative, which goes through the desktop portal when there is one
// (sandboxed or portal-using desktops) and shows GTK's own chooser otherwise.
#include "platform/gtk/gtk_shell.h"

namespace qv::platform::gtk {
namespace {

struct PendingDialog {
  GtkFileChooserNative* chooser = nullptr;
  FileDialogCallback done;
};

GtkFileChooserAction chooser_action(FileDialogRequest::Mode mode) {
  switch (mode) {
    case FileDialogRequest::Mode::Save:
      return GTK_FILE_CHOOSER_ACTION_SAVE;
    case FileDialogRequest::Mode::Folder:
      return GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
    case FileDialogRequest::Mode::Open:
      break;
  }
  return GTK_FILE_CHOOSER_ACTION_OPEN;
}

const char* accept_label(FileDialogRequest::Mode mode) {
  switch (mode) {
    case FileDialogRequest::Mode::Save:
      return "_Save";
    case FileDialogRequest::Mode::Folder:
      return "_Select";
    case FileDialogRequest::Mode::Open:
      break;
  }
  return "_Open";
}

void on_response(GtkNativeDialog* dialog, int response, gpointer data) {
  auto* pending = static_cast<PendingDialog*>(data);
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
  auto done = std::move(pending->done);
  g_object_unref(pending->chooser);
  delete pending;
  if (done) done(std::move(answer));
}

}  // namespace

void GtkShell::present_file_dialog(const FileDialogRequest& request, FileDialogCallback done) {
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(nullptr, nullptr, chooser_action(request.mode),
                                                              accept_label(request.mode), "_Cancel");
  if (!request.filter_name.empty()) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, request.filter_name.c_str());
    for (const auto& extension : request.extensions) gtk_file_filter_add_suffix(filter, extension.c_str());
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), filter);
    g_object_unref(filter);
  }
  if (request.mode == FileDialogRequest::Mode::Save && !request.proposed_name.empty()) {
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), request.proposed_name.c_str());
  }
  auto* pending = new PendingDialog{chooser, std::move(done)};
  g_signal_connect(chooser, "response", G_CALLBACK(on_response), pending);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

}  // namespace qv::platform::gtk
