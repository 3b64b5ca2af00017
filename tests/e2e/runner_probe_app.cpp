// Stands in for libnurvel_app.so in a copy of the bundle so the runner can be checked from the
// inside: the entry point writes what the runner set up (arguments, window, plug-ins) to the file
// named by NURVEL_PROBE_REPORT, adds a root, and quits the application once the window is shown.

#include <gtk/gtk.h>
#include <gtkmm/bin.h>
#include <gtkmm/label.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "nurvel/engine/app_context.h"
#include "nurvel/engine/plugin_registry.h"
#include "nurvel/engine/sqlite_service.h"
#include "nurvel/engine/url_opener.h"

namespace {

std::string reportPath() {
  const char* path = std::getenv("NURVEL_PROBE_REPORT");
  return path ? path : "";
}

void report(const std::string& line) {
  std::ofstream out(reportPath(), std::ios::app);
  out << line << '\n';
}

std::string titlebarDescription(GtkWindow* window) {
  GtkWidget* bar = gtk_window_get_titlebar(window);
  if (!bar) return "none";
  if (!GTK_IS_HEADER_BAR(bar)) return "other";
  GtkHeaderBar* header = GTK_HEADER_BAR(bar);
  const char* title = gtk_header_bar_get_title(header);
  return std::string("headerbar:") + (title ? title : "") + ":close=" +
         (gtk_header_bar_get_show_close_button(header) ? "1" : "0") +
         ":visible=" + (gtk_widget_get_visible(bar) ? "1" : "0");
}

}  // namespace

extern "C" void nurvel_app_main(nurvel::engine::AppContext* context) {
  GtkWidget* host = GTK_WIDGET(context->host.gobj());
  GtkWindow* window = GTK_WINDOW(gtk_widget_get_toplevel(host));
  GApplication* app = G_APPLICATION(gtk_window_get_application(window));

  report(std::string("type=") + G_OBJECT_TYPE_NAME(app));
  report(std::string("prgname=") + (g_get_prgname() ? g_get_prgname() : ""));
  report(std::string("app_id=") + (g_application_get_application_id(app) ?: ""));
  report(std::string("non_unique=") + ((g_application_get_flags(app) & G_APPLICATION_NON_UNIQUE) ? "1" : "0"));
  report(std::string("visible_at_entry=") + (gtk_widget_get_visible(GTK_WIDGET(window)) ? "1" : "0"));
  const char* title = gtk_window_get_title(window);
  report(std::string("title=") + (title ? title : ""));
  report("titlebar=" + titlebarDescription(window));
  int w = 0, h = 0;
  gtk_window_get_default_size(window, &w, &h);
  report("default_size=" + std::to_string(w) + "x" + std::to_string(h));
  // The icon is named, and the name must resolve in the icon theme (or it is no icon at all).
  const char* iconName = gtk_window_get_icon_name(window);
  report(std::string("icon_name=") + (iconName ? iconName : ""));
  // (Looked up as the window does: has_icon ignores icons outside a theme's folders.)
  GtkIconInfo* icon = iconName ? gtk_icon_theme_lookup_icon(gtk_icon_theme_get_default(), iconName, 48, GtkIconLookupFlags(0))
                               : nullptr;
  report(std::string("icon=") + (icon ? "1" : "0"));
  if (icon) g_object_unref(icon);
  std::string plugins;
  for (const auto& name : context->registry.pluginNames()) plugins += (plugins.empty() ? "" : ",") + name;
  report("plugins=" + plugins);
  auto sqlite = context->registry.get<nurvel::engine::SqliteService>(nurvel::engine::kSqliteService);
  report(std::string("sqlite=") + (sqlite && sqlite->usable() ? "1" : "0"));
  report(std::string("opener=") +
         (context->registry.get<nurvel::engine::UrlOpener>(nurvel::engine::kUrlOpenerService) ? "1" : "0"));
  report(std::string("view_focus=") + (gtk_widget_is_focus(host) ? "1" : "0"));
  report("argc=" + std::to_string(context->args.size()));
  for (const auto& arg : context->args) report("arg=" + arg);

  g_signal_connect(window, "map", G_CALLBACK(+[](GtkWidget* win, gpointer) {
                     report("shown=1");
                     // A test of concurrent instances keeps each one alive for a while.
                     const char* linger = std::getenv("NURVEL_PROBE_LINGER_MS");
                     g_timeout_add(linger ? std::atoi(linger) : 0, +[](gpointer data) -> gboolean {
                       g_application_quit(G_APPLICATION(data));
                       return G_SOURCE_REMOVE;
                     }, gtk_window_get_application(GTK_WINDOW(win)));
                   }),
                   nullptr);

  auto* label = Gtk::make_managed<Gtk::Label>("probe");
  label->show();
  context->host.add(*label);
}
