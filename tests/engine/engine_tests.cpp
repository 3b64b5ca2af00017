/*
 * Exercises the engine layer. It checks the plug-in registry's typed lookup, replacement and
 * registrar ordering, and the generated registrant with both plug-ins, including the GIO URL
 * opener's asynchronous answer and the environment it launches with. It also checks the View: it
 * loads an application library, calls the entry point from the main loop, and emits first-frame
 * once. It shows launch failures as its child, takes no focus and paints its background. main
 * decides once whether a display exists, and tests that need one fail with a message instead of
 * running. runUntil pumps the default main context so the asynchronous steps can finish.
 */
#include <gtest/gtest.h>

#include <gdkmm/pixbuf.h>
#include <glibmm/main.h>
#include <gtk/gtk.h>
#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/offscreenwindow.h>
#include <gtkmm/window.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "generated_plugin_registrant.h"
#include "nurvel/engine/plugin_registry.h"
#include "nurvel/engine/sqlite_service.h"
#include "nurvel/engine/url_opener.h"
#include "nurvel/engine/view.h"
#include "sqlite/sqlite_plugin.h"
#include "url_opener/url_opener_plugin.h"

namespace fs = std::filesystem;
using namespace nurvel::engine;

namespace {

// Set once in main before any test runs, and read only through REQUIRE_DISPLAY.
bool gDisplay = false;

// Records every URL and answers success synchronously from inside open. The GIO opener must never
// answer that way, as one test below checks.
class FakeUrlOpener : public UrlOpener {
 public:
  void open(const std::string& url, Done done) override {
    opened.push_back(url);
    done(true, "");
  }
  std::vector<std::string> opened;
};

// A service that is neither a UrlOpener nor a SqliteService. It shows that typed lookup refuses a
// service of the wrong kind.
class OtherService : public Service {};

// Runs the GTK main loop until `done` holds or a generous deadline passes (a hang guard, not a
// timing assertion).
bool runUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(15)) {
  // Returns false on timeout, so callers wrap it in ASSERT_TRUE and a hang becomes a failure.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    // A non-blocking iteration returns false when nothing was dispatched. The 1 ms sleep then
    // keeps the loop from spinning at full speed while a timer or child process is pending.
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
  }
  return true;
}

// Inside SetUp this fatal failure keeps gtest from running the test body, so no view test touches
// GTK without a display.
#define REQUIRE_DISPLAY() ASSERT_TRUE(gDisplay) << "no X display: run the engine tests under xvfb-run"

// ---------------------------------------------------------------------------------------------
// Registry

TEST(PluginRegistry, TypedLookupByName) {
  // get<T> must give null for an unknown name, an empty name, or a service registered under the
  // name that is not a T.
  PluginRegistry registry;
  auto fake = std::make_shared<FakeUrlOpener>();
  registry.registerService(kUrlOpenerService, fake);
  registry.registerService("other", std::make_shared<OtherService>());

  struct Case {
    const char* name;
    bool asOpener;
    bool expectFound;
  } cases[] = {
      {kUrlOpenerService, true, true},
      {kUrlOpenerService, false, false},  // right name, wrong type
      {"other", true, false},             // a service of another kind
      {"missing", true, false},
      {"", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bool found = c.asOpener ? registry.get<UrlOpener>(c.name) != nullptr
                                  : registry.get<SqliteService>(c.name) != nullptr;
    EXPECT_EQ(found, c.expectFound);
  }
  // The lookup hands back the very object that was registered, compared by pointer.
  EXPECT_EQ(registry.get<UrlOpener>(kUrlOpenerService).get(), fake.get());
}

// The second registration under a name replaces the first, and registering null removes the name
// so that untyped lookup also finds nothing.
TEST(PluginRegistry, LaterRegistrationReplacesAndNullRemoves) {
  PluginRegistry registry;
  auto first = std::make_shared<FakeUrlOpener>();
  auto second = std::make_shared<FakeUrlOpener>();
  registry.registerService(kUrlOpenerService, first);
  registry.registerService(kUrlOpenerService, second);
  EXPECT_EQ(registry.get<UrlOpener>(kUrlOpenerService).get(), second.get());
  registry.registerService(kUrlOpenerService, nullptr);
  EXPECT_EQ(registry.findService(kUrlOpenerService), nullptr);
}

// The service outlives its registrar, which is destroyed at the closing brace. pluginNames follows
// the order of getRegistrarForPlugin calls and lists "B" even though it added nothing.
TEST(PluginRegistry, RegistrarPublishesIntoItsRegistryAndRecordsPluginOrder) {
  PluginRegistry registry;
  {
    auto registrar = registry.getRegistrarForPlugin("A");
    EXPECT_EQ(registrar->pluginName(), "A");
    registrar->addService("svc", std::make_shared<OtherService>());
  }
  registry.getRegistrarForPlugin("B");
  EXPECT_NE(registry.findService("svc"), nullptr);
  EXPECT_EQ(registry.pluginNames(), (std::vector<std::string>{"A", "B"}));
}

// ---------------------------------------------------------------------------------------------
// Plug-ins and the registrant

TEST(Plugins, RegistrantRegistersSqliteThenUrlOpener) {
  // The generated registrant must register the SQLite plug-in before the URL opener. The SQLite
  // service must be usable and report the same library version as the linked sqlite3.
  PluginRegistry registry;
  register_plugins(&registry);
  EXPECT_EQ(registry.pluginNames(), (std::vector<std::string>{"NurvelSqlitePlugin", "NurvelUrlOpenerPlugin"}));

  auto sqlite = registry.get<SqliteService>(kSqliteService);
  ASSERT_NE(sqlite, nullptr);
  EXPECT_TRUE(sqlite->usable()) << sqlite->error();
  EXPECT_EQ(sqlite->error(), "");
  EXPECT_EQ(sqlite->libraryVersion(), sqlite3_libversion());
  EXPECT_NO_THROW(sqlite->ensureUsable());
  EXPECT_NE(registry.get<UrlOpener>(kUrlOpenerService), nullptr);

  // A test replaces the real opener with its own by registering after the plug-ins.
  auto fake = std::make_shared<FakeUrlOpener>();
  registry.registerService(kUrlOpenerService, fake);
  registry.get<UrlOpener>(kUrlOpenerService)->open("https://example.org/", [](bool, std::string) {});
  EXPECT_EQ(fake->opened, (std::vector<std::string>{"https://example.org/"}));
}

// A scheme with no handler makes the launch fail. The answer is checked right after open returns,
// so an answer given synchronously would fail the test.
TEST(Plugins, GioOpenerReportsFailureAsynchronously) {
  REQUIRE_DISPLAY();
  auto opener = nurvel::plugins::createGioUrlOpener();
  bool answered = false, ok = true;
  std::string error;
  opener->open("nurvel-no-such-scheme:probe", [&](bool okArg, std::string errorArg) {
    answered = true;
    ok = okArg;
    error = std::move(errorArg);
  });
  EXPECT_FALSE(answered) << "the answer must come from the main loop, not from inside open()";
  ASSERT_TRUE(runUntil([&] { return answered; }));
  EXPECT_FALSE(ok);
  EXPECT_FALSE(error.empty());
}

// The opener must launch programs with the environment current when it was created. Changes made
// later must not reach the program: LANGUAGE set afterwards stays absent, NURVEL_USER_SETTING
// unset afterwards stays present. The handler writes to a ".part" file and renames it, so the
// output file exists only once the environment is fully written.
TEST(Plugins, GioOpenerGivesTheOpenedProgramTheUsersEnvironment) {
  REQUIRE_DISPLAY();
  // A handler of a scheme of our own that writes the environment it was started with.
  const fs::path dir = fs::temp_directory_path() / ("nurvel-opener-env-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "data" / "applications");
  fs::create_directories(dir / "config");
  const fs::path out = dir / "env.txt";
  std::ofstream(dir / "data" / "applications" / "nurvel-env-probe.desktop")
      << "[Desktop Entry]\nType=Application\nName=Environment probe\n"
      << "Exec=sh -c \"env > " << out.string() << ".part && mv " << out.string() << ".part " << out.string()
      << "\" probe %u\nMimeType=x-scheme-handler/x-nurvel-env;\nNoDisplay=true\n";
  std::ofstream(dir / "config" / "mimeapps.list")
      << "[Default Applications]\nx-scheme-handler/x-nurvel-env=nurvel-env-probe.desktop\n";
  // The XDG overrides make GIO find the probe's desktop file and its mimeapps.list default in the
  // temporary folder.
  setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
  unsetenv("LANGUAGE");
  setenv("NURVEL_USER_SETTING", "kept", 1);

  // The plug-in is registered with the user's environment; then the program changes its own.
  auto opener = nurvel::plugins::createGioUrlOpener();
  setenv("LANGUAGE", "ar", 1);
  unsetenv("NURVEL_USER_SETTING");
  setenv("NURVEL_PROGRAM_ONLY", "1", 1);

  bool answered = false, ok = false;
  std::string error;
  opener->open("x-nurvel-env:probe", [&](bool okArg, std::string errorArg) {
    answered = true;
    ok = okArg;
    error = std::move(errorArg);
  });
  ASSERT_TRUE(runUntil([&] { return answered && fs::exists(out); }));
  EXPECT_TRUE(ok) << error;
  std::ifstream in(out);
  // The leading newline lets "\nLANGUAGE=" match a variable on the first line without matching any
  // name that merely ends in LANGUAGE.
  const std::string env = "\n" + std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  EXPECT_EQ(env.find("\nLANGUAGE="), std::string::npos) << "the program's LANGUAGE=ar leaked";
  EXPECT_NE(env.find("NURVEL_USER_SETTING=kept"), std::string::npos);
  EXPECT_EQ(env.find("NURVEL_PROGRAM_ONLY="), std::string::npos);
  unsetenv("LANGUAGE");
  unsetenv("NURVEL_PROGRAM_ONLY");
  fs::remove_all(dir);
}

// ---------------------------------------------------------------------------------------------
// View

class ViewTest : public ::testing::Test {
 protected:
  // Each process gets its own assets folder, holding one UTF-8 file that the probe application
  // reads back.
  void SetUp() override {
    REQUIRE_DISPLAY();
    assets_ = fs::temp_directory_path() / ("nurvel-engine-test-" + std::to_string(::getpid()));
    fs::create_directories(assets_ / "assets");
    std::ofstream(assets_ / "assets" / "probe.txt") << "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85";  // سلام
  }
  // The error_code overload keeps teardown from throwing, even when SetUp stopped before the
  // folder was made.
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(assets_, ec);
  }

  // Builds a hidden window with a view, the way the runner does: realize, then register.
  View* makeView(const std::string& library, std::vector<std::string> args) {
    Project project(library, assets_);
    project.setEntrypointArguments(std::move(args));
    window_ = std::make_unique<Gtk::Window>();
    window_->set_default_size(640, 480);
    auto* view = Gtk::make_managed<View>(std::move(project));
    view->show();
    window_->add(*view);
    view->signal_first_frame().connect([this, view] {
      ++firstFrames_;
      childAtFirstFrame_ = view->get_child() != nullptr;
    });
    g_signal_connect(view->gobj(), "first-frame", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                       ++static_cast<ViewTest*>(self)->gobjectFirstFrames_;
                     }),
                     this);
    gtk_widget_realize(GTK_WIDGET(view->gobj()));
    fake_ = std::make_shared<FakeUrlOpener>();
    view->registerService(kUrlOpenerService, fake_);
    return view;
  }

  // Anything other than a label as the child yields "<no label>", so a mismatch shows up in the
  // comparison.
  static std::string childText(View* view) {
    auto* label = dynamic_cast<Gtk::Label*>(view->get_child());
    return label ? std::string(label->get_text()) : std::string("<no label>");
  }

  fs::path assets_;
  std::unique_ptr<Gtk::Window> window_;
  std::shared_ptr<FakeUrlOpener> fake_;
  int firstFrames_ = 0;
  int gobjectFirstFrames_ = 0;
  bool childAtFirstFrame_ = false;
};

// The arguments include an empty string and a non-ASCII one to show they pass through unchanged.
// The probe joins them with "|", keeping the empty one as "||". opener=yes comes from the fake
// registered in makeView, and sqlite=no because this view registers no SQLite service.
TEST_F(ViewTest, LoadsLibraryAndPassesArgumentsAssetsAndRegistry) {
  View* view = makeView(PROBE_APP_PATH, {"--flag", "two words", "", "\xD9\x85"});
  EXPECT_FALSE(view->launched()) << "the entry point must wait for the main loop (plug-ins come after realize)";
  ASSERT_TRUE(runUntil([&] { return firstFrames_ > 0; }));
  EXPECT_EQ(view->launchError(), "");
  EXPECT_EQ(childText(view),
            "args=--flag|two words||\xD9\x85;asset=\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85;opener=yes;sqlite=no");
  EXPECT_TRUE(childAtFirstFrame_);
  EXPECT_FALSE(window_->get_visible()) << "the engine never shows the window itself";

  // Exactly once, on both the sigc and the GObject signal, however long the loop runs.
  runUntil([] { return false; }, std::chrono::seconds(0));
  for (int i = 0; i < 50; ++i) g_main_context_iteration(nullptr, FALSE);
  EXPECT_EQ(firstFrames_, 1);
  EXPECT_EQ(gobjectFirstFrames_, 1);
}

// The "later" argument makes the probe add its root after returning, so launched() turns true
// while the frame count is still 0.
TEST_F(ViewTest, FirstFrameWaitsForARootAddedLater) {
  View* view = makeView(PROBE_APP_PATH, {"later"});
  ASSERT_TRUE(runUntil([&] { return view->launched(); }));
  EXPECT_EQ(firstFrames_, 0);
  ASSERT_TRUE(runUntil([&] { return firstFrames_ > 0; }));
  EXPECT_TRUE(childAtFirstFrame_);
  EXPECT_EQ(childText(view).rfind("args=later;", 0), 0u) << childText(view);
}

// Each failure still ends in a first frame, and the child label shows the launch error word for
// word. The cases check that the error names the library path, the missing entry symbol, or the
// exception's message.
TEST_F(ViewTest, LaunchFailuresAreShownInTheView) {
  struct Case {
    const char* what;
    std::string library;
    std::vector<std::string> args;
    std::string expectInError;
  } cases[] = {
      {"missing library", "/nonexistent/libnurvel_app.so", {}, "/nonexistent/libnurvel_app.so"},
      {"no entry point", NO_ENTRY_POINT_PATH, {}, "nurvel_app_main"},
      {"entry point throws", PROBE_APP_PATH, {"throw"}, "probe entry point failed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    firstFrames_ = 0;
    View* view = makeView(c.library, c.args);
    ASSERT_TRUE(runUntil([&] { return firstFrames_ > 0; }));
    EXPECT_NE(view->launchError().find(c.expectInError), std::string::npos) << view->launchError();
    EXPECT_EQ(childText(view), view->launchError());
  }
}

// True once the box's last child, the probe's entry, has been laid out wider than 1 pixel.
bool entry_allocated(View* view) {
  auto* box = dynamic_cast<Gtk::Box*>(view->get_child());
  return box && box->get_children().back()->get_allocated_width() > 1;
}

// grab_focus has no effect because the view cannot take focus. The first Tab must therefore land
// in the application's content and not on the view.
TEST_F(ViewTest, TakesNoFocusItselfSoTabAndKeysReachTheContent) {
  View* view = makeView(PROBE_APP_PATH, {"entry"});
  view->grab_focus();  // what an older host did; a view that is no control ignores it
  ASSERT_TRUE(runUntil([&] { return firstFrames_ > 0; }));
  window_->show();  // as the host does on the first frame; keys only reach a shown window
  ASSERT_TRUE(runUntil([&] { return window_->get_mapped() && entry_allocated(view); }));
  EXPECT_FALSE(view->get_can_focus());
  EXPECT_FALSE(view->is_focus());
  auto* box = dynamic_cast<Gtk::Box*>(view->get_child());
  ASSERT_NE(box, nullptr);
  auto* entry = dynamic_cast<Gtk::Entry*>(box->get_children().back());
  ASSERT_NE(entry, nullptr);

  auto press = [&](guint keyval) {
    GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
    // The window is given a reference of its own, because gdk_event_free drops one when the event
    // is freed.
    event->key.window = GDK_WINDOW(g_object_ref(window_->get_window()->gobj()));
    event->key.keyval = keyval;
    event->key.time = GDK_CURRENT_TIME;
    // Key bindings (Tab moves the focus) are looked up by the key's hardware code.
    GdkKeymapKey* keys = nullptr;
    gint n = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_default(), keyval, &keys, &n) && n > 0)
      event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
    g_free(keys);
    // The event carries the seat's keyboard as its device.
    gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
    // gtk_widget_event reports whether some handler consumed the key, which the expectations below
    // check.
    const bool handled = gtk_widget_event(GTK_WIDGET(window_->gobj()), event);
    gdk_event_free(event);
    return handled;
  };
  // The first Tab lands on the application's first control, the next key is typed into it.
  EXPECT_TRUE(press(GDK_KEY_Tab));
  EXPECT_TRUE(entry->is_focus());
  EXPECT_TRUE(press(GDK_KEY_a));
  EXPECT_EQ(entry->get_text(), "a");
}

// An offscreen window renders without showing anything on screen. "later" keeps the label added
// after launch, so the top-left pixel must be the background colour in RGB order.
TEST_F(ViewTest, PaintsItsBackgroundColour) {
  Project project(PROBE_APP_PATH, assets_);
  project.setEntrypointArguments({"later"});
  Gtk::OffscreenWindow offscreen;
  offscreen.set_default_size(200, 100);
  View view(std::move(project));
  view.setBackgroundColor(Gdk::RGBA("#123456"));
  offscreen.add(view);
  offscreen.show_all();
  ASSERT_TRUE(runUntil([&] { return view.firstFrameEmitted(); }));
  for (int i = 0; i < 20; ++i) g_main_context_iteration(nullptr, FALSE);
  auto pixbuf = offscreen.get_pixbuf();
  ASSERT_TRUE(pixbuf);
  const guint8* p = pixbuf->get_pixels();  // top-left corner, away from the centred label
  EXPECT_EQ(p[0], 0x12);
  EXPECT_EQ(p[1], 0x34);
  EXPECT_EQ(p[2], 0x56);
  // The view is a stack object and not managed, so it is removed from the offscreen window before
  // both go out of scope.
  offscreen.remove();
}

}  // namespace

// gtest parses its flags first. gtk_init_check returns false instead of exiting when no display
// exists, and only then are the gtkmm wrappers initialised for the C++ widgets.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  gDisplay = gtk_init_check(&argc, &argv);
  if (gDisplay) Gtk::Main::init_gtkmm_internals();
  return RUN_ALL_TESTS();
}
