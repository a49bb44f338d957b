// The automation socket's transport: a Unix stream socket served on the main loop, one JSON object
// per line each way. Only connections from our own user are served. Nothing here waits on a peer:
// lines are read asynchronously and answers are queued per connection and written as the peer
// takes them, so a peer that stops reading holds up no one but itself.
#include <gio/gunixsocketaddress.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>

#include "platform/gtk/gtk_shell.h"
#include "util/log.h"
#include "util/text.h"

namespace qv::platform::gtk {
namespace {

// A connection whose unsent answers pass this many bytes has stopped reading; it is dropped.
constexpr std::size_t kMaxQueuedAnswerBytes = 64 * 1024 * 1024;

struct Connection {
  GtkShell* shell = nullptr;
  GSocketConnection* socket = nullptr;
  GDataInputStream* input = nullptr;
  GPollableOutputStream* output = nullptr;
  GCancellable* cancel = nullptr;
  GSource* writable = nullptr;  // set while waiting for the peer to take more
  std::deque<std::string> queue;
  std::size_t sent_of_front = 0;
  std::size_t queued_bytes = 0;
  bool closed = false;

  ~Connection() {
    if (writable != nullptr) {
      g_source_destroy(writable);
      g_source_unref(writable);
    }
    g_object_unref(input);
    g_object_unref(socket);
    g_object_unref(cancel);
  }
};

using Holder = std::shared_ptr<Connection>;

void release(gpointer data) { delete static_cast<Holder*>(data); }

// Stops serving the connection: the pending read ends (cancelled) and drops the last reference.
void shut(Connection& connection) {
  if (connection.closed) return;
  connection.closed = true;
  connection.queue.clear();
  if (connection.writable != nullptr) {
    g_source_destroy(connection.writable);
    g_source_unref(connection.writable);
    connection.writable = nullptr;
  }
  g_cancellable_cancel(connection.cancel);
}

void flush(const Holder& connection);

gboolean on_writable(GObject*, gpointer data) {
  Holder connection = *static_cast<Holder*>(data);
  g_source_unref(connection->writable);
  connection->writable = nullptr;
  flush(connection);
  return G_SOURCE_REMOVE;
}

// Writes what the peer takes now; waits for the socket to become writable for the rest.
void flush(const Holder& connection) {
  while (!connection->closed && !connection->queue.empty()) {
    const std::string& front = connection->queue.front();
    GError* failure = nullptr;
    gssize n = g_pollable_output_stream_write_nonblocking(connection->output, front.data() + connection->sent_of_front,
                                                          front.size() - connection->sent_of_front, nullptr, &failure);
    if (n < 0) {
      bool would_block = g_error_matches(failure, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK);
      g_error_free(failure);
      if (!would_block) {
        shut(*connection);
        return;
      }
      if (connection->writable == nullptr) {
        connection->writable = g_pollable_output_stream_create_source(connection->output, nullptr);
        g_source_set_callback(connection->writable, G_SOURCE_FUNC(on_writable), new Holder(connection), release);
        g_source_attach(connection->writable, nullptr);
      }
      return;
    }
    connection->sent_of_front += static_cast<std::size_t>(n);
    if (connection->sent_of_front == front.size()) {
      connection->queued_bytes -= front.size();
      connection->queue.pop_front();
      connection->sent_of_front = 0;
    }
  }
}

void send_answer(const Holder& connection, std::string answer) {
  if (connection->closed) return;
  answer.push_back('\n');
  connection->queued_bytes += answer.size();
  connection->queue.push_back(std::move(answer));
  if (connection->queued_bytes > kMaxQueuedAnswerBytes) {
    log_line("quorvane: an automation connection that stopped reading its answers was dropped");
    shut(*connection);
    return;
  }
  if (connection->writable == nullptr) flush(connection);
}

void read_next_line(const Holder& connection);

void on_line(GObject* source, GAsyncResult* result, gpointer data) {
  Holder connection = *static_cast<Holder*>(data);
  release(data);
  gsize length = 0;
  GError* failure = nullptr;
  // Bytes as sent: a line that is not UTF-8 gets an error answer from the protocol, not a hang-up.
  char* line = g_data_input_stream_read_line_finish(G_DATA_INPUT_STREAM(source), result, &length, &failure);
  if (line == nullptr || connection->closed) {
    if (failure != nullptr) g_error_free(failure);
    g_free(line);
    shut(*connection);
    g_io_stream_close(G_IO_STREAM(connection->socket), nullptr, nullptr);
    return;
  }
  std::string text(line, length);
  g_free(line);
  connection->shell->hooks().automation_line(*connection->shell, text, [connection](std::string answer) {
    send_answer(connection, std::move(answer));
  });
  read_next_line(connection);
}

void read_next_line(const Holder& connection) {
  g_data_input_stream_read_line_async(connection->input, G_PRIORITY_DEFAULT, connection->cancel, on_line,
                                      new Holder(connection));
}

gboolean on_incoming(GSocketService*, GSocketConnection* socket, GObject*, gpointer data) {
  auto* shell = static_cast<GtkShell*>(data);
  GCredentials* credentials = g_socket_get_credentials(g_socket_connection_get_socket(socket), nullptr);
  bool ours = credentials != nullptr && g_credentials_get_unix_user(credentials, nullptr) == getuid();
  if (credentials != nullptr) g_object_unref(credentials);
  if (!ours) {
    log_line("quorvane: an automation connection from another user was refused");
    return TRUE;
  }
  auto connection = std::make_shared<Connection>();
  connection->shell = shell;
  connection->socket = G_SOCKET_CONNECTION(g_object_ref(socket));
  connection->input = g_data_input_stream_new(g_io_stream_get_input_stream(G_IO_STREAM(socket)));
  connection->output = G_POLLABLE_OUTPUT_STREAM(g_io_stream_get_output_stream(G_IO_STREAM(socket)));
  connection->cancel = g_cancellable_new();
  read_next_line(connection);
  return TRUE;
}

// Only a socket file of our own user (one a previous run left) may be replaced; anything else at
// the path is somebody's file and stays.
bool may_take_path(const std::filesystem::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return errno == ENOENT;
  return S_ISSOCK(info.st_mode) && info.st_uid == ::getuid();
}

}  // namespace

void start_automation_socket(GtkShell& shell, const std::filesystem::path& path) {
  if (!may_take_path(path)) {
    log_line("quorvane: the automation socket was not opened: `" + cut_for_quote(path.string()) +
             "` exists and is not a socket of ours");
    return;
  }
  ::unlink(path.c_str());
  GSocketService* service = g_socket_service_new();
  GSocketAddress* address = g_unix_socket_address_new(path.c_str());
  GError* failure = nullptr;
  mode_t previous = ::umask(0077);
  bool added = g_socket_listener_add_address(G_SOCKET_LISTENER(service), address, G_SOCKET_TYPE_STREAM,
                                             G_SOCKET_PROTOCOL_DEFAULT, nullptr, nullptr, &failure);
  ::umask(previous);
  g_object_unref(address);
  if (!added) {
    log_line(std::string("quorvane: could not open the automation socket: ") + failure->message);
    g_error_free(failure);
    g_object_unref(service);
    return;
  }
  ::chmod(path.c_str(), 0600);
  g_signal_connect(service, "incoming", G_CALLBACK(on_incoming), &shell);
  g_socket_service_start(service);
}

}  // namespace qv::platform::gtk
