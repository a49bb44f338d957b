#include <sys/stat.h>

#include "app/entry.h"
#include "platform/gtk/gtk_application.h"
#include "util/fatal_signals.h"

int main(int argc, char** argv) {
  qv::install_fatal_signal_reporter();
  // Everything the program and its engine create (the data folder, the cache, the engine's site
  // storage and the files in them) is the user's alone.
  ::umask(0077);
  return qv::app::run(qv::platform::gtk::run_application, std::vector<std::string>(argv, argv + argc));
}
