#include "my_application.h"

#include <gtkmm/window.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "command_line.h"
#include "core/app_paths.h"
#include "generated_plugin_registrant.h"
#include "nurvel/engine/project.h"
#include "nurvel/engine/view.h"

namespace {

constexpr const char* kWindowTitle = "Sarvel Hadith";
constexpr int kDefaultWidth = 1280;
constexpr int kDefaultHeight = 720;
// The bundle's own icon folder, searched after the icon theme so that a program run from the
// build tree has its icon too; installed, the icon comes from hicolor.
constexpr const char* kBundleIconDir = "data/nurvel_assets/assets/icon";

}  // namespace

struct _MyApplication {
  GtkApplication parent_instance;
  char** entrypoint_arguments_;
};

G_DEFINE_TYPE(MyApplication, my_application, GTK_TYPE_APPLICATION)

namespace {

// Shows the window only once the application library has laid out its first content, so the
// user never sees an empty black window.
void first_frame_cb(MyApplication* /*self*/, GtkWidget* view) {
  gtk_widget_show(gtk_widget_get_toplevel(view));
}

// A header bar is the only title bar GNOME Shell and Wayland compositors draw consistently;
// other X11 window managers decorate the window themselves and would draw a second bar.
bool use_header_bar(GtkWindow* window) {
#ifdef GDK_WINDOWING_X11
  GdkScreen* screen = gtk_window_get_screen(window);
  if (GDK_IS_X11_SCREEN(screen)) {
    const gchar* wm_name = gdk_x11_screen_get_window_manager_name(screen);
    if (g_strcmp0(wm_name, "GNOME Shell") != 0) return false;
  }
#endif
  return true;
}

std::vector<std::string> entrypoint_arguments(char** args) {
  std::vector<std::string> result;
  for (char** arg = args; arg && *arg; ++arg) result.emplace_back(*arg);
  return result;
}

void my_application_activate(GApplication* application) {
  MyApplication* self = MY_APPLICATION(application);
  GtkWindow* window = GTK_WINDOW(gtk_application_window_new(GTK_APPLICATION(application)));

  if (use_header_bar(window)) {
    GtkHeaderBar* header_bar = GTK_HEADER_BAR(gtk_header_bar_new());
    gtk_widget_show(GTK_WIDGET(header_bar));
    gtk_header_bar_set_title(header_bar, kWindowTitle);
    gtk_header_bar_set_show_close_button(header_bar, TRUE);
    gtk_window_set_titlebar(window, GTK_WIDGET(header_bar));
  } else {
    gtk_window_set_title(window, kWindowTitle);
  }

  gtk_window_set_default_size(window, kDefaultWidth, kDefaultHeight);

  // By name, as the desktop entry names it, wherever the program was started from.
  const auto bundleIcons = nurvel::engine::executableDirectory() / kBundleIconDir;
  std::error_code ec;
  if (std::filesystem::is_directory(bundleIcons, ec))
    gtk_icon_theme_append_search_path(gtk_icon_theme_get_default(), bundleIcons.c_str());
  gtk_window_set_default_icon_name(nurvel::kApplicationId);
  gtk_window_set_icon_name(window, nurvel::kApplicationId);

  auto project = nurvel::engine::Project::forRunningExecutable();
  project.setEntrypointArguments(entrypoint_arguments(self->entrypoint_arguments_));

  auto* view = Gtk::make_managed<nurvel::engine::View>(std::move(project));
  view->setBackgroundColor(Gdk::RGBA("#000000"));
  view->show();
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view->gobj()));

  g_signal_connect_swapped(view->gobj(), "first-frame", G_CALLBACK(first_frame_cb), self);
  gtk_widget_realize(GTK_WIDGET(view->gobj()));

  register_plugins(view);
  // No widget is given the focus here: the view is no control, and the application's
  // shortcuts work from the window; the first Tab goes to the application's first control.
}

gboolean my_application_local_command_line(GApplication* application, gchar*** arguments,
                                           int* exit_status) {
  MyApplication* self = MY_APPLICATION(application);
  // The program name is not an argument of the application library. (A program can be started
  // with an empty argument vector, without even a name: then there is nothing to skip.)
  char** args = *arguments;
  std::vector<std::string> given;
  for (char** arg = args && args[0] ? args + 1 : args; arg && *arg; ++arg) given.emplace_back(*arg);
  g_autofree gchar* program = g_path_get_basename(args && args[0] ? args[0] : "nurvel_runner");
  const auto line = nurvel::runner::parseCommandLine(given, program);
  if (line.action != nurvel::runner::CommandLine::Action::run) {
    // Answered on the terminal; no window, no registration.
    std::fputs(line.message.c_str(), line.action == nurvel::runner::CommandLine::Action::error ? stderr : stdout);
    *exit_status = line.exitStatus;
    return TRUE;
  }
  g_strfreev(self->entrypoint_arguments_);
  self->entrypoint_arguments_ = g_new0(char*, line.passOn.size() + 1);
  for (std::size_t i = 0; i < line.passOn.size(); ++i) self->entrypoint_arguments_[i] = g_strdup(line.passOn[i].c_str());

  g_autoptr(GError) error = nullptr;
  if (!g_application_register(application, nullptr, &error)) {
    g_warning("Failed to register: %s", error->message);
    *exit_status = 1;
    return TRUE;
  }

  g_application_activate(application);
  *exit_status = 0;
  return TRUE;
}

void my_application_startup(GApplication* application) {
  G_APPLICATION_CLASS(my_application_parent_class)->startup(application);
}

void my_application_shutdown(GApplication* application) {
  G_APPLICATION_CLASS(my_application_parent_class)->shutdown(application);
}

void my_application_dispose(GObject* object) {
  MyApplication* self = MY_APPLICATION(object);
  g_clear_pointer(&self->entrypoint_arguments_, g_strfreev);
  G_OBJECT_CLASS(my_application_parent_class)->dispose(object);
}

}  // namespace

static void my_application_class_init(MyApplicationClass* klass) {
  G_APPLICATION_CLASS(klass)->activate = my_application_activate;
  G_APPLICATION_CLASS(klass)->local_command_line = my_application_local_command_line;
  G_APPLICATION_CLASS(klass)->startup = my_application_startup;
  G_APPLICATION_CLASS(klass)->shutdown = my_application_shutdown;
  G_OBJECT_CLASS(klass)->dispose = my_application_dispose;
}

static void my_application_init(MyApplication* self) {}

MyApplication* my_application_new() {
  g_set_prgname(nurvel::kApplicationId);
  return MY_APPLICATION(g_object_new(my_application_get_type(), "application-id", nurvel::kApplicationId,
                                     "flags", G_APPLICATION_NON_UNIQUE, nullptr));
}

const gchar* const* my_application_get_entrypoint_arguments(MyApplication* self) {
  return self->entrypoint_arguments_;
}
