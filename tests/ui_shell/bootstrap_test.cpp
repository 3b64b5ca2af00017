// NurvelApp's start-up: the three stages on real files, the error page and its retry.
#include <gtest/gtest.h>

#include <fstream>

#include <gdk/gdkkeysyms.h>
#include <gtkmm/eventbox.h>

#include "core/app_paths.h"
#include "core/asset_bundle.h"
#include "main.h"
#include "test_database.h"
#include "ui/home_shell.h"
#include "ui_test_harness.h"

using namespace nurvel;
using namespace std::chrono_literals;

namespace {

struct AppEnv {
  uitest::TempDir dir;
  uitest::ScopedXdgDataHome xdg{dir / "xdg"};
  std::filesystem::path bundle = dir / "bundle";
  std::unique_ptr<DirectoryAssetBundle> assets;
  engine::PluginRegistry registry;
  Gtk::Window window;
  Gtk::EventBox host;  // stands for the engine's view, which holds the focus at start
  NurvelApp* app = nullptr;

  explicit AppEnv(bool withDatabase = true) {
    std::filesystem::create_directories(dir / "xdg");
    uitest::writeFixtureAssets(bundle, withDatabase);
    assets = std::make_unique<DirectoryAssetBundle>(bundle);
  }
  std::filesystem::path supportDir() const { return dir / "xdg" / kApplicationId; }
  std::filesystem::path prefsFile() const { return supportDir() / PreferencesStore::kFileName; }
  void writePrefs(const std::string& text) {
    std::filesystem::create_directories(supportDir());
    std::ofstream(prefsFile()) << text;
  }
  void start() {
    app = Gtk::make_managed<NurvelApp>(*assets, registry);
    window.set_default_size(1280, 720);
    host.set_can_focus(true);
    host.add(*app);
    window.add(host);
    window.show_all();
    host.grab_focus();
  }
  bool settle() {
    return uitest::pumpUntil(
        [&] { return app->state() == NurvelApp::State::ready || app->state() == NurvelApp::State::failed; }, 20s);
  }
  ~AppEnv() {
    host.remove();
    if (app) delete app;
    uitest::pump();
  }
};

std::string readFile(const std::filesystem::path& p) {
  std::ifstream in(p);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(Bootstrap, StartsOnTheLoadingPageAndEndsOnTheShell) {
  AppEnv e;
  e.start();
  EXPECT_EQ(e.app->state(), NurvelApp::State::initialising);
  EXPECT_EQ(e.app->statusText(), "جاري تهيئة التطبيق...");
  std::vector<NurvelApp::State> states;
  std::vector<std::string> statusTexts;
  e.app->signalStateChanged().connect([&] {
    states.push_back(e.app->state());
    statusTexts.push_back(e.app->statusText());
  });
  ASSERT_TRUE(e.settle());
  ASSERT_EQ(e.app->state(), NurvelApp::State::ready);
  EXPECT_EQ(states, (std::vector<NurvelApp::State>{NurvelApp::State::loadingSettings,
                                                    NurvelApp::State::preparingDatabase,
                                                    NurvelApp::State::loadingCatalog, NurvelApp::State::ready}));
  EXPECT_EQ(statusTexts.front(), "جاري تحميل الإعدادات...");
  ASSERT_NE(e.app->shell(), nullptr);
  EXPECT_TRUE(uitest::isShown(*e.app->shell()));
  EXPECT_EQ(e.window.get_title(), "Sarvel Hadith");
  // The shell took the focus from the host, so Control+K works before any click.
  e.app->shell()->selectSection(4);
  uitest::pumpFor(30ms);
  uitest::sendKey(e.window, GDK_KEY_k, GDK_CONTROL_MASK);
  auto* entry = e.app->shell()->searchFocus().target();
  ASSERT_NE(entry, nullptr);
  EXPECT_TRUE(uitest::pumpUntil([&] { return entry->is_focus(); }, 5s));
  EXPECT_EQ(e.app->shell()->currentSection(), 0);
  // The working copy of the database was made in the support directory.
  EXPECT_TRUE(std::filesystem::exists(e.supportDir() / "nurvel_v2.sqlite"));
}

TEST(Bootstrap, MissingDatabaseAssetShowsTheErrorPageAndRetrySucceedsOnceItIsBack) {
  AppEnv e(/*withDatabase=*/false);
  e.start();
  ASSERT_TRUE(e.settle());
  ASSERT_EQ(e.app->state(), NurvelApp::State::failed);
  ASSERT_TRUE(e.app->errorText().has_value());
  EXPECT_NE(e.app->errorText()->find("assets/db/nurvel.sqlite"), std::string::npos) << *e.app->errorText();
  EXPECT_TRUE(uitest::isShown(e.app->errorTitleLabel()));
  EXPECT_EQ(e.app->errorTitleLabel().get_text(), "حدث خطأ أثناء فتح قاعدة البيانات");
  EXPECT_TRUE(uitest::isShown(e.app->retryButton()));
  EXPECT_EQ(e.app->retryButton().get_label(), "إعادة المحاولة");
  // The description is shown verbatim and laid out left to right inside the right-to-left page.
  const std::string shown = e.app->errorLabel().get_text();
  EXPECT_NE(shown.find(*e.app->errorText()), std::string::npos);
  EXPECT_EQ(e.app->errorLabel().get_direction(), Gtk::TEXT_DIR_LTR);
  EXPECT_EQ(pango_layout_get_direction(e.app->errorLabel().get_layout()->gobj(), 0), PANGO_DIRECTION_LTR);
  EXPECT_EQ(e.app->get_direction(), Gtk::TEXT_DIR_RTL);
  EXPECT_EQ(e.app->shell(), nullptr);

  fixture::writeTestAssets(e.bundle);
  e.app->retryButton().clicked();
  EXPECT_EQ(e.app->state(), NurvelApp::State::loadingSettings);
  EXPECT_FALSE(e.app->errorText().has_value());
  ASSERT_TRUE(e.settle());
  EXPECT_EQ(e.app->state(), NurvelApp::State::ready);
  ASSERT_NE(e.app->shell(), nullptr);
  EXPECT_TRUE(uitest::isShown(*e.app->shell()));
}

TEST(Bootstrap, BrokenPreferencesFileShowsTheErrorPageAndIsLeftAlone) {
  AppEnv e;
  const std::string broken = "{\"nurvel_font_size\": 24, \"nurvel_bookmarks\": [\"12\", ";
  e.writePrefs(broken);
  e.start();
  ASSERT_TRUE(e.settle());
  ASSERT_EQ(e.app->state(), NurvelApp::State::failed);
  EXPECT_FALSE(e.app->errorText()->empty());
  EXPECT_EQ(readFile(e.prefsFile()), broken);
  // Repaired: the retry reads the file afresh (a failed read is not remembered), and the
  // stored values apply.
  e.writePrefs("{\"nurvel_theme_mode\": 2, \"nurvel_font_size\": 40.0}");
  e.app->retryButton().clicked();
  ASSERT_TRUE(e.settle());
  ASSERT_EQ(e.app->state(), NurvelApp::State::ready) << e.app->errorText().value_or("");
  EXPECT_EQ(e.app->settings().themeMode(), AppThemeMode::dark);
  EXPECT_EQ(e.app->themes().mode(), AppThemeMode::dark);
  EXPECT_EQ(e.app->settings().fontSize(), 34);
  EXPECT_EQ(e.app->shell()->fontControls().readout().get_text(), "34");
}

TEST(Bootstrap, PreferenceOfTheWrongTypeShowsTheErrorPage) {
  AppEnv e;
  const std::string wrong = "{\"nurvel_font_size\": \"big\"}";
  e.writePrefs(wrong);
  e.start();
  ASSERT_TRUE(e.settle());
  EXPECT_EQ(e.app->state(), NurvelApp::State::failed);
  EXPECT_NE(e.app->errorText()->find("nurvel_font_size"), std::string::npos) << *e.app->errorText();
  EXPECT_EQ(readFile(e.prefsFile()), wrong);
}

TEST(Bootstrap, CatalogFailureAfterTheDatabaseOpenedRetriesFromTheSettings) {
  AppEnv e;
  const auto catalog = e.bundle / "assets/catalog/nurvel_books_catalog.json";
  const std::string good = readFile(catalog);
  std::ofstream(catalog) << "{ not json";
  e.start();
  ASSERT_TRUE(e.settle());
  ASSERT_EQ(e.app->state(), NurvelApp::State::failed);
  std::vector<NurvelApp::State> states;
  e.app->signalStateChanged().connect([&] { states.push_back(e.app->state()); });
  std::ofstream(catalog) << good;
  e.app->retryButton().clicked();
  ASSERT_TRUE(e.settle());
  EXPECT_EQ(e.app->state(), NurvelApp::State::ready);
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(states.front(), NurvelApp::State::loadingSettings);
}

TEST(Bootstrap, RootRemovedWhileLoadingDropsEverything) {
  // Removed right after the bootstrap started: the stages finish in the background and their
  // results (an opened database included) are released without touching the dead root.
  for (int delayMs : {0, 1, 5, 20}) {
    SCOPED_TRACE(delayMs);
    AppEnv e;
    e.start();
    uitest::pumpFor(std::chrono::milliseconds(delayMs));
    e.host.remove();
    delete e.app;
    e.app = nullptr;
    uitest::pumpFor(100ms);
  }
}

TEST(Bootstrap, StartupPageFollowsTheStoredThemeOnceSettingsLoad) {
  AppEnv e(/*withDatabase=*/false);
  e.writePrefs("{\"nurvel_theme_mode\": 1}");
  e.start();
  EXPECT_EQ(e.app->themes().mode(), AppThemeMode::warmPaper);
  ASSERT_TRUE(e.settle());
  // The database failed, but the settings had loaded: the error page is in the stored theme.
  EXPECT_EQ(e.app->state(), NurvelApp::State::failed);
  EXPECT_EQ(e.app->themes().mode(), AppThemeMode::light);
}
