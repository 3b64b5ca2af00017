/*
 * Builds what a UI test stands on: a temporary directory that deletes itself, fixture assets with
 * an opened database, settings bound to a real preferences file, and a shown window whose content
 * is a Navigator, all owned by UiTestEnv. Everything runs on the caller's GTK main loop, which
 * pump, pumpFor and pumpUntil drive. Keys and clicks are built as GDK events and dispatched
 * in-process with gtk_main_do_event, so a test has to pump after sending one before it checks the
 * effects. A single static ThemeManager serves every environment and is reapplied on each settings
 * change. The widget look-ups walk the tree through forall, so they also reach internal children.
 */
#include "ui_test_harness.h"

#include <gdk/gdk.h>
#include <gdk/gdktestutils.h>
#include <gdkmm/pixbuf.h>
#include <gtkmm/container.h>
#include <gtkmm/main.h>

#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <thread>

#include "test_database.h"
#include "ui/app_locale.h"
#include "ui/theme_css.h"

namespace nurvel::uitest {

TempDir::TempDir() {
  // mkdtemp rewrites the trailing six X characters in place, so it is given the string's writable
  // buffer, and the rewritten string becomes path_.
  std::string pattern = (std::filesystem::temp_directory_path() / "nurvel-ui-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload is used so a failed removal never throws out of a destructor.
  std::filesystem::remove_all(path_, ec);
}

void pump() {
  // iteration(false) never blocks. The 10000 cap makes pump return even when handlers keep
  // queueing new events, for example an idle that re-adds itself.
  for (int i = 0; i < 10000 && Gtk::Main::events_pending(); ++i) Gtk::Main::iteration(false);
}

void pumpFor(std::chrono::milliseconds duration) {
  const auto end = std::chrono::steady_clock::now() + duration;
  while (std::chrono::steady_clock::now() < end) {
    pump();
    // The 2 ms sleep lets wall time pass for timers and worker threads without spinning the CPU.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // One last pump after the deadline handles whatever was queued during the final sleep.
  pump();
}

bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    // done() is tested before the deadline, so a condition that already holds returns true even
    // with a zero timeout. After the deadline, the result is false with no final check.
    if (std::chrono::steady_clock::now() > end) return false;
    pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// The job blocks the worker's thread on the shared future until release() sets the promise. Its
// result and error callbacks do nothing.
WorkerHold::WorkerHold(ui::QueryWorker& worker) {
  // On the hadith lane: the lanes take turns oldest first, so whatever is asked for after this
  // on any lane waits for it.
  worker.submit<int>(
      ui::QueryWorker::Lane::hadiths,
      [gate = gate_->get_future().share()](NurvelDatabase&) {
        gate.wait();
        return 0;
      },
      [](int) {}, [](std::exception_ptr) {});
}

void WorkerHold::release() {
  // released_ prevents a second set_value, which would throw std::future_error. The destructor
  // relies on this when release() was already called.
  if (released_) return;
  released_ = true;
  gate_->set_value();
}

void writeFixtureAssets(const std::filesystem::path& root, bool withDatabase) {
  std::filesystem::create_directories(root / "assets" / "catalog");
  // With withDatabase false, no database is written under assets/db. The catalog is still copied,
  // which gives a bundle whose database is missing.
  if (withDatabase) fixture::writeTestAssets(root);
  // overwrite_existing lets the same root be filled again without failing.
  std::filesystem::copy_file(std::filesystem::path(NURVEL_SOURCE_DIR) / "assets/catalog/nurvel_books_catalog.json",
                             root / "assets/catalog/nurvel_books_catalog.json",
                             std::filesystem::copy_options::overwrite_existing);
}

ScopedXdgDataHome::ScopedXdgDataHome(const std::filesystem::path& dir) {
  // old_ stays empty when the variable was unset, so the destructor unsets it instead of setting
  // it to an empty value.
  if (const char* v = std::getenv("XDG_DATA_HOME")) old_ = v;
  setenv("XDG_DATA_HOME", dir.c_str(), 1);
}

ScopedXdgDataHome::~ScopedXdgDataHome() {
  if (old_) setenv("XDG_DATA_HOME", old_->c_str(), 1);
  else unsetenv("XDG_DATA_HOME");
}

namespace {
// One theme provider for the test process, following the most recent environment's store.
ui::ThemeManager& testThemes() {
  // As a function-local static, it is constructed on first use, after GTK has been initialised,
  // and then shared by every environment.
  static ui::ThemeManager themes;
  return themes;
}
}  // namespace

// The steps depend on each other in order: the database path lies inside the bundle just written,
// the catalog loads from the asset bundle, and the context refers to the database, settings,
// catalog, registry and navigator, so it is built last.
UiTestEnv::UiTestEnv(int width, int height) {
  writeFixtureAssets(dir_.path() / "bundle");
  assets_ = std::make_unique<DirectoryAssetBundle>(dir_.path() / "bundle");
  db_.emplace(NurvelDatabase::openAtPath(dir_.path() / "bundle/assets/db/nurvel.sqlite"));
  prefsFile_ = dir_.path() / "preferences.json";
  AppSettings::Options options;
  options.prefs = std::make_shared<PreferencesStore>(prefsFile_);
  settings_ = std::make_unique<AppSettings>(options);
  catalog_.emplace(CatalogRepository::load(nullptr, *assets_));
  ctx_.emplace(ui::UiContext{*db_, *settings_, *catalog_, registry_, nav_});
  testThemes().apply(settings_->themeMode());
  // The listener captures this, so the theme follows this environment's settings for as long as
  // the environment lives.
  settings_->addListener([this]() { testThemes().apply(settings_->themeMode()); });
  window_.set_title("Sarvel Hadith");
  window_.set_default_size(width, height);
  window_.add(nav_);
  nav_.show();
  window_.show();
  // Waits until the navigator has been given the requested width, so tests start from the final
  // layout. The result is ignored, so after 5 s construction goes on anyway.
  pumpUntil([this, width] { return nav_.get_allocated_width() == width; }, std::chrono::seconds(5));
  pump();
}

UiTestEnv::~UiTestEnv() {
  // The screens are cleared and their teardown is pumped while ctx_ still exists. Members are then
  // destroyed in reverse order, so dir_ is removed last, after the database has closed.
  nav_.clear();
  pump();
  window_.hide();
  ctx_.reset();
}

void UiTestEnv::resize(int width, int height) {
  window_.resize(width, height);
  pumpUntil([&] { return nav_.get_allocated_width() == width && window_.get_allocated_height() == height; },
            std::chrono::seconds(5));
  // The extra 30 ms lets relayouts triggered by the new size finish.
  pumpFor(std::chrono::milliseconds(30));
}

void collect(Gtk::Widget& root, const std::function<void(Gtk::Widget&)>& visit) {
  visit(root);
  if (auto* c = dynamic_cast<Gtk::Container*>(&root)) {
    // forall: internal children too (the button's label, the overlay's layers).
    std::vector<Gtk::Widget*> children;
    // Children are gathered first and visited afterwards, so visit never runs inside forall's
    // callback.
    c->forall([&](Gtk::Widget& child) { children.push_back(&child); });
    for (auto* child : children) collect(*child, visit);
  }
}

Gtk::Label* findLabel(Gtk::Widget& root, const std::string& text) {
  Gtk::Label* found = nullptr;
  collect(root, [&](Gtk::Widget& w) {
    // After the first match, collect still walks the rest of the tree, but nothing further is
    // recorded.
    if (found) return;
    if (auto* l = dynamic_cast<Gtk::Label*>(&w); l && l->get_text() == text) found = l;
  });
  return found;
}

bool isShown(const Gtk::Widget& w) {
  // Walks up to the toplevel; any hidden ancestor makes the result false.
  for (const Gtk::Widget* p = &w; p; p = p->get_parent()) {
    if (!p->get_visible()) return false;
  }
  return w.get_mapped();
}

void sendKey(Gtk::Window& window, guint keyval, GdkModifierType state) {
  // Dispatched in-process to the window, as the X server's event would be, so that other
  // clients on the same display (grabs, focus changes) cannot interfere.
  GdkWindow* gw = window.get_window()->gobj();
  GdkDisplay* display = gdk_window_get_display(gw);
  GdkKeymapKey* keys = nullptr;
  gint nKeys = 0;
  guint16 keycode = 0;
  // Takes the first keymap entry for the keyval. The keycode stays 0 when no key produces it.
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys, &nKeys) && nKeys > 0)
    keycode = static_cast<guint16>(keys[0].keycode);
  g_free(keys);
  for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
    GdkEvent* ev = gdk_event_new(type);
    // The event holds its own reference to the window, which gdk_event_free drops.
    ev->key.window = GDK_WINDOW(g_object_ref(gw));
    ev->key.send_event = TRUE;
    ev->key.time = GDK_CURRENT_TIME;
    ev->key.state = state;
    ev->key.keyval = keyval;
    ev->key.hardware_keycode = keycode;
    ev->key.group = 0;
    // The seat's keyboard is attached as the event's device, which GTK uses when routing key
    // events.
    gdk_event_set_device(ev, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
    gtk_main_do_event(ev);
    gdk_event_free(ev);
  }
}

namespace {

// The deepest visible child GdkWindow of `parent` holding (x, y) (parent coordinates), as the
// windowing system would pick it; input-only windows count.
GdkWindow* windowAt(GdkWindow* parent, int x, int y, int& outX, int& outY) {
  GList* children = gdk_window_peek_children(parent);  // topmost first
  for (GList* l = children; l; l = l->next) {
    auto* child = static_cast<GdkWindow*>(l->data);
    if (!gdk_window_is_visible(child)) continue;
    int cx = 0, cy = 0;
    gdk_window_get_position(child, &cx, &cy);
    const int w = gdk_window_get_width(child), h = gdk_window_get_height(child);
    // Recurses with the point in the child's coordinates. For example, a child at (100, 50) of
    // size 200x40 contains (150, 60), and the search continues at (50, 10).
    if (x >= cx && y >= cy && x < cx + w && y < cy + h) return windowAt(child, x - cx, y - cy, outX, outY);
  }
  outX = x;
  outY = y;
  return parent;
}

void sendButton(GdkWindow* target, int x, int y, int rootX, int rootY, GdkEventType type) {
  GdkEvent* ev = gdk_event_new(type);
  ev->button.window = GDK_WINDOW(g_object_ref(target));
  ev->button.send_event = TRUE;
  ev->button.time = GDK_CURRENT_TIME;
  ev->button.x = x;
  ev->button.y = y;
  ev->button.x_root = rootX;
  ev->button.y_root = rootY;
  ev->button.button = 1;
  // A release carries the button-1 mask because the button is still held when it is released; the
  // press carries no mask.
  ev->button.state = type == GDK_BUTTON_RELEASE ? GDK_BUTTON1_MASK : 0;
  GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(target));
  gdk_event_set_device(ev, gdk_seat_get_pointer(seat));
  gtk_main_do_event(ev);
  gdk_event_free(ev);
}

}  // namespace

void click(Gtk::Widget& w) {
  // Dispatched in-process to the window under the point, so that windows of other test
  // processes on the same display can never take the click.
  auto* top = w.get_toplevel();
  int x = 0, y = 0;
  // Takes the widget's centre in toplevel coordinates. For an 80x30 widget, (40, 15) is
  // translated.
  w.translate_coordinates(*top, w.get_allocated_width() / 2, w.get_allocated_height() / 2, x, y);
  GdkWindow* topWindow = top->get_window()->gobj();
  int lx = 0, ly = 0;
  GdkWindow* target = windowAt(topWindow, x, y, lx, ly);
  int rx = 0, ry = 0;
  // Root coordinates come from the toplevel window, because x and y are in its space, not in the
  // target's.
  gdk_window_get_root_coords(topWindow, x, y, &rx, &ry);
  sendButton(target, lx, ly, rx, ry, GDK_BUTTON_PRESS);
  sendButton(target, lx, ly, rx, ry, GDK_BUTTON_RELEASE);
}

void pressInActiveWindow(Gtk::Window& window, guint keyval, GdkModifierType state) {
  // present() alone does not make the window active at once, so the loop waits up to 10 s. The
  // outcome is ignored.
  if (!window.is_active()) {
    window.present();
    pumpUntil([&] { return window.is_active(); }, std::chrono::seconds(10));
  }
  sendKey(window, keyval, state);
  pump();
}

std::optional<std::filesystem::path> startScreenshotProgram(int& argc, char**& argv, const char* program) {
  // Returns before GTK is initialised, so the usage line needs no display.
  if (argc < 2) {
    std::cerr << "usage: " << program << " <output directory>\n";
    return std::nullopt;
  }
  gtk_init(&argc, &argv);
  Gtk::Main::init_gtkmm_internals();
  ui::useArabicEverywhere();
  ui::registerBundledFonts(NURVEL_BUNDLE_ASSETS_DIR "/fonts");
  std::filesystem::path out = argv[1];
  std::filesystem::create_directories(out);
  return out;
}

void saveScreenshot(Gtk::Window& window, const std::filesystem::path& file) {
  auto gw = window.get_window();
  // The capture covers the whole window from its origin; a null pixbuf is turned into an
  // exception.
  auto pixbuf = Gdk::Pixbuf::create(gw, 0, 0, gw->get_width(), gw->get_height());
  if (!pixbuf) throw std::runtime_error("cannot read the window's pixels");
  pixbuf->save(file.string(), "png");
}

}  // namespace nurvel::uitest
