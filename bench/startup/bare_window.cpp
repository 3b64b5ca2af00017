// The yardstick for the start-up benchmark: a GTK program that only opens a window of the same
// size with one line of text, started the same way as nurvel_runner.

#include <gtkmm/application.h>
#include <gtkmm/applicationwindow.h>
#include <gtkmm/label.h>

int main(int argc, char** argv) {
  auto app = Gtk::Application::create("org.sarvel.hadith.bare", Gio::APPLICATION_NON_UNIQUE);
  app->signal_activate().connect([app] {
    auto* window = new Gtk::ApplicationWindow(app);
    window->set_title("Bare GTK Window");
    window->set_default_size(1280, 720);
    auto* label = Gtk::make_managed<Gtk::Label>("Bare GTK window");
    window->add(*label);
    window->show_all();
    app->signal_shutdown().connect([window] { delete window; });
  });
  return app->run(argc, argv);
}
