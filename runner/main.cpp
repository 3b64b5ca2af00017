#include <gtkmm/main.h>

#include "my_application.h"

int main(int argc, char** argv) {
  // The engine view and the application library are gtkmm code living in GTK objects that this
  // C-level application creates; gtkmm's type wrappers must exist before the first of them.
  Gtk::Main::init_gtkmm_internals();
  g_autoptr(MyApplication) app = my_application_new();
  return g_application_run(G_APPLICATION(app), argc, argv);
}
