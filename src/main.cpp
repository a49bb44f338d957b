#include "app/entry.h"
#include "platform/gtk/gtk_application.h"

int main(int argc, char** argv) {
  return qv::app::run(qv::platform::gtk::run_application, std::vector<std::string>(argv, argv + argc));
}
