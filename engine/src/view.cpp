#include "nurvel/engine/view.h"

#include <dlfcn.h>

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <glibmm/main.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>

#include "core/asset_bundle.h"

namespace nurvel::engine {

namespace {

using EntryPoint = void (*)(AppContext*);

// The application library stays loaded for the life of the process: its widgets, vtables and
// signal handlers are referenced from GTK objects that may outlive any one view.
EntryPoint loadEntryPoint(const std::filesystem::path& library) {
  void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    throw std::runtime_error("cannot load the application library " + library.string() + ": " +
                             (why ? why : "unknown error"));
  }
  dlerror();
  void* symbol = dlsym(handle, NURVEL_APP_ENTRY_POINT);
  if (!symbol) {
    const char* why = dlerror();
    throw std::runtime_error("the application library " + library.string() + " has no entry point " +
                             NURVEL_APP_ENTRY_POINT + ": " + (why ? why : "symbol is null"));
  }
  return reinterpret_cast<EntryPoint>(symbol);
}

}  // namespace

View::View(Project project)
    : Glib::ObjectBase("NurvelEngineView"),
      project_(std::move(project)),
      assets_(std::make_unique<nurvel::DirectoryAssetBundle>(project_.assetsDirectory())),
      background_("#000000") {
  // Only the application's own controls take the focus: a focusable container keeps the focus
  // for itself in GTK 3 and Tab would never reach inside it.
  set_can_focus(false);
  set_visible_window(true);
  // A GObject signal as well as the sigc one, so that C code (the runner) can connect to
  // "first-frame" by name like to any GTK signal.
  const GType type = G_OBJECT_TYPE(gobj());
  if (g_signal_lookup("first-frame", type) == 0) {
    g_signal_new("first-frame", type, G_SIGNAL_RUN_LAST, 0, nullptr, nullptr, nullptr, G_TYPE_NONE, 0);
  }
}

View::~View() {
  launchIdle_.disconnect();
  firstFrameIdle_.disconnect();
}

const nurvel::AssetBundle& View::assets() const { return *assets_; }

void View::setBackgroundColor(const Gdk::RGBA& color) {
  background_ = color;
  queue_draw();
}

void View::on_realize() {
  Gtk::EventBox::on_realize();
  // The host registers its plug-ins right after realizing the view; starting the application
  // from the main loop lets it find them in the registry.
  if (!launchScheduled_) {
    launchScheduled_ = true;
    launchIdle_ = Glib::signal_idle().connect(
        [this] {
          launch();
          return false;
        },
        Glib::PRIORITY_HIGH_IDLE);
  }
}

void View::launch() {
  if (launched_) return;
  launched_ = true;
  try {
    EntryPoint entry = loadEntryPoint(project_.applicationLibrary());
    context_ = std::unique_ptr<AppContext>(new AppContext{
        *this, *assets_, project_.assetsDirectory(), *this, project_.entrypointArguments()});
    entry(context_.get());
  } catch (const std::exception& e) {
    showLaunchError(e.what());
  } catch (...) {
    showLaunchError("the application library failed with an unknown error");
  }
}

void View::showLaunchError(const std::string& message) {
  launchError_ = message;
  g_warning("%s", message.c_str());
  if (get_child()) remove();
  auto* label = Gtk::make_managed<Gtk::Label>(message);
  label->set_selectable(true);
  label->set_line_wrap(true);
  label->set_max_width_chars(80);
  label->set_margin_start(24);
  label->set_margin_end(24);
  label->set_direction(Gtk::TEXT_DIR_LTR);
  auto css = Gtk::CssProvider::create();
  css->load_from_data("label { color: #ffffff; }");
  label->get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  label->show();
  add(*label);
}

void View::on_add(Gtk::Widget* widget) {
  Gtk::EventBox::on_add(widget);
  scheduleFirstFrame();
}

void View::scheduleFirstFrame() {
  if (firstFrameEmitted_ || firstFrameIdle_.connected()) return;
  // The window is still hidden, so GTK will not lay it out by itself; the application's own
  // start-up work queued for this turn of the loop runs first, then the root is measured.
  firstFrameIdle_ = Glib::signal_idle().connect(
      [this] {
        emitFirstFrame();
        return false;
      },
      Glib::PRIORITY_DEFAULT_IDLE);
}

void View::emitFirstFrame() {
  if (firstFrameEmitted_) return;
  auto* child = get_child();
  if (!child) return;
  // Measuring asks every widget of the root for its size, which builds its text layouts: the
  // content is laid out by the time the host shows the window.
  int minWidth = 0, natWidth = 0, minHeight = 0, natHeight = 0;
  child->get_preferred_width(minWidth, natWidth);
  child->get_preferred_height_for_width(std::max(natWidth, get_allocated_width()), minHeight, natHeight);
  firstFrameEmitted_ = true;
  firstFrame_.emit();
  g_signal_emit_by_name(gobj(), "first-frame");
}

bool View::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  cr->save();
  cr->set_source_rgba(background_.get_red(), background_.get_green(), background_.get_blue(),
                      background_.get_alpha());
  cr->paint();
  cr->restore();
  return Gtk::EventBox::on_draw(cr);
}

}  // namespace nurvel::engine
