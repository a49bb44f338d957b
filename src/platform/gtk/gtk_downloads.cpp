// The engine's downloads: every content session reports each new download here; the destination
// comes from the core's listener before the engine writes a byte, and the end goes back to it once.
#include <gio/gio.h>

#include "platform/gtk/gtk_shell.h"
#include "util/log.h"

namespace qv::platform::gtk {
namespace {

constexpr const char* kHandleKey = "quorvane-download-handle";

DownloadHandle handle_of(WebKitDownload* download) {
  return static_cast<DownloadHandle>(
      reinterpret_cast<std::uintptr_t>(g_object_get_data(G_OBJECT(download), kHandleKey)));
}

DownloadError error_of(const GError* failure) {
  DownloadError error;
  error.message = failure->message != nullptr ? failure->message : "";
  if (g_error_matches(failure, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)) {
    error.kind = DownloadErrorKind::Cancelled;
  } else if (g_error_matches(failure, G_IO_ERROR, G_IO_ERROR_NO_SPACE)) {
    error.kind = DownloadErrorKind::NoSpace;
  } else if (g_error_matches(failure, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_DESTINATION) ||
             failure->domain == G_IO_ERROR || failure->domain == G_FILE_ERROR) {
    error.kind = DownloadErrorKind::Destination;
  } else if (g_error_matches(failure, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_NETWORK) ||
             failure->domain == WEBKIT_NETWORK_ERROR) {
    error.kind = DownloadErrorKind::Network;
  }
  return error;
}

std::string file_uri(const std::filesystem::path& path) {
  GFile* file = g_file_new_for_path(path.c_str());
  char* uri = g_file_get_uri(file);
  std::string text = uri != nullptr ? uri : "";
  g_free(uri);
  g_object_unref(file);
  return text;
}

// Opens a folder with its program, without waiting; a failure is only logged.
void open_folder_later(const std::filesystem::path& folder) {
  g_app_info_launch_default_for_uri_async(
      file_uri(folder).c_str(), nullptr, nullptr,
      +[](GObject*, GAsyncResult* result, gpointer) {
        GError* failure = nullptr;
        if (!g_app_info_launch_default_for_uri_finish(result, &failure)) {
          log_line(std::string("[DOWNLOAD] could not open the folder: ") + failure->message);
          g_error_free(failure);
        }
      },
      nullptr);
}

}  // namespace

void GtkShell::watch_downloads(WebKitNetworkSession* session) {
  g_signal_connect(session, "download-started",
                   G_CALLBACK(+[](WebKitNetworkSession*, WebKitDownload* download, gpointer data) {
                     static_cast<GtkShell*>(data)->on_download_started(download);
                   }),
                   this);
}

void GtkShell::on_download_started(WebKitDownload* download) {
  DownloadHandle handle = ++next_download_;
  g_object_set_data(G_OBJECT(download), kHandleKey, reinterpret_cast<gpointer>(static_cast<std::uintptr_t>(handle)));
  downloads_[handle] = WEBKIT_DOWNLOAD(g_object_ref(download));
  webkit_download_set_allow_overwrite(download, FALSE);
  g_signal_connect(download, "decide-destination",
                   G_CALLBACK(+[](WebKitDownload* started, char* suggested, gpointer data) -> gboolean {
                     static_cast<GtkShell*>(data)->on_download_destination(handle_of(started), started, suggested);
                     return TRUE;
                   }),
                   this);
  g_signal_connect(download, "failed", G_CALLBACK(+[](WebKitDownload* ended, GError* failure, gpointer data) {
                     static_cast<GtkShell*>(data)->on_download_ended(handle_of(ended), failure);
                   }),
                   this);
  g_signal_connect(download, "finished", G_CALLBACK(+[](WebKitDownload* ended, gpointer data) {
                     static_cast<GtkShell*>(data)->on_download_ended(handle_of(ended), nullptr);
                   }),
                   this);
}

void GtkShell::on_download_destination(DownloadHandle handle, WebKitDownload* download, const char* suggested) {
  DownloadRequest request;
  request.handle = handle;
  if (WebKitURIRequest* source = webkit_download_get_request(download)) {
    const char* uri = webkit_uri_request_get_uri(source);
    request.url = uri != nullptr ? uri : "";
  }
  request.suggested_name = suggested != nullptr ? suggested : "";
  if (WebKitWebView* view = webkit_download_get_web_view(download)) {
    for (const auto& [label, content] : content_views_) {
      if (content->web_view() == view) request.view_label = label;
    }
  }
  DownloadListener* listener = download_listener();
  auto destination = listener != nullptr ? listener->on_download_destination(request) : std::nullopt;
  if (!destination) {
    webkit_download_cancel(download);
    return;
  }
  webkit_download_set_destination(download, destination->c_str());
}

// The engine reports a failure and then a finish for the same download; only the first counts.
void GtkShell::on_download_ended(DownloadHandle handle, const GError* failure) {
  auto found = downloads_.find(handle);
  if (found == downloads_.end()) return;
  WebKitDownload* download = found->second;
  DownloadBytes bytes{webkit_download_get_received_data_length(download), std::nullopt};
  downloads_.erase(found);
  DownloadListener* listener = download_listener();
  if (listener != nullptr) {
    if (failure != nullptr) {
      listener->on_download_failed(handle, error_of(failure));
    } else {
      if (WebKitURIResponse* response = webkit_download_get_response(download)) {
        guint64 length = webkit_uri_response_get_content_length(response);
        if (length > 0) bytes.total = length;
      }
      listener->on_download_finished(handle, bytes);
    }
  }
  g_object_unref(download);
}

std::optional<DownloadBytes> GtkShell::download_bytes(DownloadHandle handle) {
  assert_on_main_thread(*this);
  auto found = downloads_.find(handle);
  if (found == downloads_.end()) return std::nullopt;
  DownloadBytes bytes{webkit_download_get_received_data_length(found->second), std::nullopt};
  if (WebKitURIResponse* response = webkit_download_get_response(found->second)) {
    guint64 length = webkit_uri_response_get_content_length(response);
    if (length > 0) bytes.total = length;
  }
  return bytes;
}

void GtkShell::cancel_download(DownloadHandle handle) {
  assert_on_main_thread(*this);
  auto found = downloads_.find(handle);
  if (found != downloads_.end()) webkit_download_cancel(found->second);
}

std::optional<std::filesystem::path> GtkShell::system_download_folder() {
  const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (folder == nullptr || std::string_view(folder) == g_get_home_dir()) return std::nullopt;
  return std::filesystem::path(folder);
}

Status GtkShell::open_path_with_system(const std::filesystem::path& path) {
  assert_on_main_thread(*this);
  GError* failure = nullptr;
  if (!g_app_info_launch_default_for_uri(file_uri(path).c_str(), nullptr, &failure)) {
    std::string message = failure != nullptr ? failure->message : "the file could not be opened";
    g_clear_error(&failure);
    return error(message);
  }
  return ok_status();
}

// The file manager's ShowItems call over the session bus, without waiting for it; when the bus or the
// file manager is not there, the file's folder is opened instead.
Status GtkShell::reveal_path_with_system(const std::filesystem::path& path) {
  assert_on_main_thread(*this);
  if (path.empty()) return error("cannot make an empty path absolute");
  std::error_code failure;
  auto absolute = std::filesystem::absolute(path, failure);
  if (failure || !std::filesystem::exists(absolute, failure)) return error("path doesn't exist");
  auto* shown = new std::filesystem::path(absolute);
  g_bus_get(
      G_BUS_TYPE_SESSION, nullptr,
      +[](GObject*, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::filesystem::path> target(static_cast<std::filesystem::path*>(data));
        GDBusConnection* bus = g_bus_get_finish(result, nullptr);
        if (bus == nullptr) {
          open_folder_later(target->parent_path());
          return;
        }
        const char* uris[] = {nullptr, nullptr};
        std::string uri = file_uri(*target);
        uris[0] = uri.c_str();
        g_dbus_connection_call(
            bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
            "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
            +[](GObject* source, GAsyncResult* called, gpointer item) {
              std::unique_ptr<std::filesystem::path> file(static_cast<std::filesystem::path*>(item));
              GVariant* answer = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), called, nullptr);
              if (answer != nullptr) {
                g_variant_unref(answer);
              } else {
                open_folder_later(file->parent_path());
              }
            },
            target.release());
        g_object_unref(bus);
      },
      shown);
  return ok_status();
}

}  // namespace qv::platform::gtk
