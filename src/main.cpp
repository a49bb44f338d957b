#include "app/entry.h"
#include "platform/gtk/gtk_application.h"

int main() { return qv::app::run(qv::platform::gtk::run_application); }
