// The engine's downloads: every content session reports each new download here; the destination
// comes from the core's listener before the engine writes a byte, and the end goes back to it once.
#include <gio/gio.h>

#include <functional>
#include <memory>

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

// The length the server announced for the file, by the header as sent: the engine's own figure turns
// a negative or oversized length into a huge count. A coded body (compressed, or chunked alongside a
// stray length) arrives as some other number of bytes, so it has no length to hold the transfer to.
std::optional<std::uint64_t> announced_total(WebKitDownload* download) {
  WebKitURIResponse* response = webkit_download_get_response(download);
  if (response == nullptr) return std::nullopt;
  SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
  if (headers == nullptr) return announced_length(webkit_uri_response_get_content_length(response));
  for (const char* coding_header : {"Content-Encoding", "Transfer-Encoding"}) {
    const char* coding = soup_message_headers_get_one(headers, coding_header);
    if (coding != nullptr && g_ascii_strcasecmp(coding, "identity") != 0) return std::nullopt;
  }
  const char* length = soup_message_headers_get_one(headers, "Content-Length");
  return length != nullptr ? announced_length(std::string_view(length)) : std::nullopt;
}

std::string file_uri(const std::filesystem::path& path) {
  GFile* file = g_file_new_for_path(path.c_str());
  char* uri = g_file_get_uri(file);
  std::string text = uri != nullptr ? uri : "";
  g_free(uri);
  g_object_unref(file);
  return text;
}

// A "show in folder" under way: the file, and whom to tell how it ended (once).
struct Reveal {
  std::filesystem::path file;
  std::function<void(Status)> done;
};

// Opens the file's folder with its program: the last resort of a reveal, and its end.
void open_folder(std::unique_ptr<Reveal> reveal) {
  std::string uri = file_uri(reveal->file.parent_path());
  g_app_info_launch_default_for_uri_async(
      uri.c_str(), nullptr, nullptr,
      +[](GObject*, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Reveal> ending(static_cast<Reveal*>(data));
        GError* failure = nullptr;
        if (g_app_info_launch_default_for_uri_finish(result, &failure)) {
          ending->done(ok_status());
          return;
        }
        std::string message = std::string("could not open the folder: ") + failure->message;
        g_error_free(failure);
        log_line("[DOWNLOAD] " + message);
        ending->done(error(message));
      },
      reveal.release());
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
  GtkContentView* started_by = nullptr;
  if (WebKitWebView* view = webkit_download_get_web_view(download)) {
    for (const auto& [label, content] : content_views_) {
      if (content->web_view() != view) continue;
      request.view_label = label;
      started_by = content.get();
    }
  }
  DownloadListener* listener = download_listener();
  auto destination = listener != nullptr ? listener->on_download_destination(request) : std::nullopt;
  if (!destination) {
    webkit_download_cancel(download);
  } else {
    webkit_download_set_destination(download, destination->c_str());
  }
  // The download is recorded now: the tab whose load it was may be put back (or closed) safely.
  if (started_by != nullptr) {
    if (auto url = started_by->take_main_frame_download()) {
      started_by->listener().on_navigation_became_download(request.view_label, *url);
    }
  }
}

// The engine reports a failure and then a finish for the same download; only the first counts.
void GtkShell::on_download_ended(DownloadHandle handle, const GError* failure) {
  auto found = downloads_.find(handle);
  if (found == downloads_.end()) return;
  WebKitDownload* download = found->second;
  DownloadBytes bytes{webkit_download_get_received_data_length(download), announced_total(download)};
  downloads_.erase(found);
  DownloadListener* listener = download_listener();
  if (listener != nullptr) {
    if (failure != nullptr) {
      listener->on_download_failed(handle, error_of(failure));
    } else {
      listener->on_download_finished(handle, bytes);
    }
  }
  g_object_unref(download);
}

std::optional<DownloadBytes> GtkShell::download_bytes(DownloadHandle handle) {
  assert_on_main_thread(*this);
  auto found = downloads_.find(handle);
  if (found == downloads_.end()) return std::nullopt;
  return DownloadBytes{webkit_download_get_received_data_length(found->second), announced_total(found->second)};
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

// The file manager's ShowItems call over the session bus; when the bus or the file manager is not
// there, the file's folder is opened instead. `done` hears how it ended, on the main thread.
void GtkShell::reveal_path_with_system(const std::filesystem::path& path, std::function<void(Status)> done) {
  assert_on_main_thread(*this);
  if (path.empty()) return done(error("cannot make an empty path absolute"));
  std::error_code failure;
  auto absolute = std::filesystem::absolute(path, failure);
  if (failure || !std::filesystem::exists(absolute, failure)) return done(error("path doesn't exist"));
  auto* request = new Reveal{absolute, std::move(done)};
  g_bus_get(
      G_BUS_TYPE_SESSION, nullptr,
      +[](GObject*, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Reveal> reveal(static_cast<Reveal*>(data));
        GDBusConnection* bus = g_bus_get_finish(result, nullptr);
        if (bus == nullptr) return open_folder(std::move(reveal));
        const char* uris[] = {nullptr, nullptr};
        std::string uri = file_uri(reveal->file);
        uris[0] = uri.c_str();
        g_dbus_connection_call(
            bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
            "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
            +[](GObject* source, GAsyncResult* called, gpointer item) {
              std::unique_ptr<Reveal> shown(static_cast<Reveal*>(item));
              GVariant* answer = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), called, nullptr);
              if (answer == nullptr) return open_folder(std::move(shown));
              g_variant_unref(answer);
              shown->done(ok_status());
            },
            reveal.release());
        g_object_unref(bus);
      },
      request);
}

}  // namespace qv::platform::gtk
