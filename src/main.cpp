#include <sys/stat.h>

#include "app/entry.h"
#include "platform/gtk/gtk_application.h"

int main(int argc, char** argv) {
  // Everything the program and its engine create (the data folder, the cache, the engine's site
  // storage and the files in them) is the user's alone.
  ::umask(0077);
  return qv::app::run(qv::platform::gtk::run_application, std::vector<std::string>(argv, argv + argc));
}
