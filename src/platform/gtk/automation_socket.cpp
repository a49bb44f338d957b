// The automation socket's transport: a Unix stream socket served on the main loop, one JSON object
// per line each way. Only connections from our own user are served.
#include <gio/gunixsocketaddress.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/gtk/gtk_shell.h"
#include "util/log.h"

namespace qv::platform::gtk {
namespace {

struct Connection {
  GtkShell* shell;
  GSocketConnection* socket;
  GDataInputStream* input;
  GOutputStream* output;
  bool closed = false;
};

void release(std::shared_ptr<Connection>* holder) { delete holder; }

void read_next_line(std::shared_ptr<Connection> connection);

void on_line(GObject* source, GAsyncResult* result, gpointer data) {
  auto* holder = static_cast<std::shared_ptr<Connection>*>(data);
  std::shared_ptr<Connection> connection = *holder;
  release(holder);
  gsize length = 0;
  GError* failure = nullptr;
  char* line = g_data_input_stream_read_line_finish_utf8(G_DATA_INPUT_STREAM(source), result, &length, &failure);
  if (line == nullptr) {
    if (failure != nullptr) g_error_free(failure);
    connection->closed = true;
    g_io_stream_close(G_IO_STREAM(connection->socket), nullptr, nullptr);
    g_object_unref(connection->input);
    g_object_unref(connection->socket);
    return;
  }
  std::string text(line, length);
  g_free(line);
  connection->shell->hooks().automation_line(*connection->shell, text, [connection](std::string answer) {
    if (connection->closed) return;
    answer.push_back('\n');
    g_output_stream_write_all(connection->output, answer.data(), answer.size(), nullptr, nullptr, nullptr);
  });
  read_next_line(connection);
}

void read_next_line(std::shared_ptr<Connection> connection) {
  g_data_input_stream_read_line_async(connection->input, G_PRIORITY_DEFAULT, nullptr, on_line,
                                      new std::shared_ptr<Connection>(connection));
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
  connection->output = g_io_stream_get_output_stream(G_IO_STREAM(socket));
  read_next_line(connection);
  return TRUE;
}

}  // namespace

void start_automation_socket(GtkShell& shell, const std::filesystem::path& path) {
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
