// A stand-in application library for the engine tests: its entry point reports what it was
// given through the text of the label it puts into the view. The first argument selects a
// behaviour ("throw": the entry point fails; "later": the root arrives from the main loop).

#include <glibmm/main.h>
#include <gtkmm/bin.h>
#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>

#include <stdexcept>
#include <string>

#include "core/asset_bundle.h"
#include "nurvel/engine/app_context.h"
#include "nurvel/engine/plugin_registry.h"
#include "nurvel/engine/sqlite_service.h"
#include "nurvel/engine/url_opener.h"

namespace {

std::string describe(nurvel::engine::AppContext& context) {
  std::string text = "args=";
  for (std::size_t i = 0; i < context.args.size(); ++i) text += (i ? "|" : "") + context.args[i];
  text += ";asset=";
  try {
    text += context.assets.readText("assets/probe.txt");
  } catch (const std::exception& e) {
    text += std::string("error:") + e.what();
  }
  text += ";opener=";
  text += context.registry.get<nurvel::engine::UrlOpener>(nurvel::engine::kUrlOpenerService) ? "yes" : "no";
  text += ";sqlite=";
  text += context.registry.get<nurvel::engine::SqliteService>(nurvel::engine::kSqliteService) ? "yes" : "no";
  return text;
}

}  // namespace

extern "C" void nurvel_app_main(nurvel::engine::AppContext* context) {
  const std::string mode = context->args.empty() ? "" : context->args.front();
  if (mode == "throw") throw std::runtime_error("probe entry point failed");
  if (mode == "entry") {
    // Content that takes the keyboard focus: a label that does not, then a text field.
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    box->pack_start(*Gtk::make_managed<Gtk::Label>("probe"));
    auto* entry = Gtk::make_managed<Gtk::Entry>();
    entry->set_name("probe-entry");
    box->pack_start(*entry);
    box->show_all();
    context->host.add(*box);
    return;
  }
  auto addRoot = [context] {
    auto* label = Gtk::make_managed<Gtk::Label>(describe(*context));
    label->set_name("probe-root");
    label->show();
    context->host.add(*label);
  };
  if (mode == "later") {
    Glib::signal_timeout().connect_once(addRoot, 50);
  } else {
    addRoot();
  }
}
