// NurvelApp's start-up: the three stages on real files, the error page and its retry.
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include <gdk/gdkkeysyms.h>
#include <gtkmm/eventbox.h>

#include "core/app_paths.h"
#include "core/asset_bundle.h"
#include "data/asset_installer.h"
#include "data/sqlite.h"
#include "main.h"
#include "test_database.h"
#include "ui/home_shell.h"
#include "ui/screens/dictionary_screen.h"
#include "ui/screens/sanad_screen.h"
#include "ui/screens/search_screen.h"
#include "ui/widgets/database_error_view.h"
#include "ui/widgets/isnad_tree_view.h"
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
  // Closes the running root and starts a new one on the same files (the next start).
  void restart() {
    host.remove();
    delete app;
    uitest::pump();
    app = Gtk::make_managed<NurvelApp>(*assets, registry);
    host.add(*app);
    host.show_all();
  }
  std::filesystem::path workingCopy() const { return supportDir() / "nurvel_v2.sqlite"; }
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

// A preferences file the program cannot use never keeps the reader out: it is moved aside whole
// (nothing in it is lost), the program starts on the defaults and says so once, with the path.
// A directory in its place is left alone and named as what it is.
TEST(Bootstrap, UnusablePreferencesAreSetAsideAndTheProgramStartsOnTheDefaults) {
  std::string randomBytes(512, '\0');
  std::mt19937 random(7);
  for (char& c : randomBytes) c = static_cast<char>(random());
  struct Case {
    const char* name;
    std::string content;  // empty with `directory`: a directory in the file's place
    bool directory = false;
  } cases[] = {
      {"empty", ""},
      {"truncated", "{\"nurvel_font_size\": 24, \"nurvel_bookmarks\": [\"12\", "},
      {"random bytes", randomBytes},
      {"wrong type", "{\"nurvel_font_size\": \"big\", \"nurvel_bookmarks\": [\"12\"]}"},
      {"directory", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppEnv e;
    if (c.directory) {
      std::filesystem::create_directories(e.prefsFile());
    } else {
      e.writePrefs(c.content);
    }
    e.start();
    ASSERT_TRUE(e.settle());
    ASSERT_EQ(e.app->state(), NurvelApp::State::ready) << e.app->errorText().value_or("");
    EXPECT_EQ(e.app->settings().fontSize(), AppSettings::kDefaultFontSize);
    EXPECT_TRUE(e.app->settings().bookmarkedHadithIds().empty());
    ASSERT_TRUE(e.app->settings().setAsideAtStart().has_value());
    const auto& setAside = *e.app->settings().setAsideAtStart();
    auto& snacks = e.app->shell()->snackHost();
    EXPECT_TRUE(snacks.snackVisible());
    const std::string told = snacks.snackText();
    if (c.directory) {
      EXPECT_TRUE(std::filesystem::is_directory(e.prefsFile()));
      EXPECT_NE(told.find("مجلد"), std::string::npos) << told;
      EXPECT_NE(told.find(e.prefsFile().string()), std::string::npos) << told;
      EXPECT_NE(setAside.reason.find("is a directory"), std::string::npos) << setAside.reason;
    } else {
      EXPECT_FALSE(std::filesystem::exists(e.prefsFile()));
      EXPECT_EQ(setAside.movedTo.parent_path(), e.supportDir());
      EXPECT_EQ(setAside.movedTo.filename().string().rfind("preferences.json.damaged-", 0), 0u);
      EXPECT_EQ(readFile(setAside.movedTo), c.content);
      EXPECT_NE(told.find(setAside.movedTo.string()), std::string::npos) << told;
      // The program goes on keeping settings, in a new file.
      e.app->shell()->themeButton().clicked();
      EXPECT_TRUE(std::filesystem::is_regular_file(e.prefsFile()));
    }
    EXPECT_EQ(told, preferencesSetAsideText(setAside));
    // Said once: a repair starts the stages again without telling it again.
    snacks.hideSnack();
    e.app->repairDatabase();
    ASSERT_TRUE(uitest::pumpUntil([&] { return e.app->state() != NurvelApp::State::ready; }, 5s));
    ASSERT_TRUE(e.settle());
    ASSERT_EQ(e.app->state(), NurvelApp::State::ready);
    EXPECT_FALSE(e.app->shell()->snackHost().snackVisible());
  }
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

// ---- damaged databases, through the real screens ----

namespace {

ui::SearchScreen& searchSection(NurvelApp& app) {
  return dynamic_cast<ui::SearchScreen&>(app.shell()->sectionWidget(0));
}

ui::SanadScreen& sanadSection(NurvelApp& app) {
  return dynamic_cast<ui::SanadScreen&>(app.shell()->sectionWidget(2));
}

// Searches as the Enter key does and lets the screen redraw when the query, run off the main
// loop, is done.
void searchFor(NurvelApp& app, const std::string& text) {
  auto& search = searchSection(app);
  search.field().set_text(text);
  search.field().activate();
  uitest::pumpUntil([&search]() { return !search.model().searching(); }, std::chrono::seconds(10));
  uitest::pump();
}

// Looks a hadith's tree up in the sanad section's explorer.
void lookUpTree(NurvelApp& app, const std::string& number) {
  app.shell()->selectSection(2);
  auto& sanad = sanadSection(app);
  sanad.numberEntry().set_text(number);
  sanad.loadButton().clicked();
  uitest::pump();
}

// Searches the narrator table of the sanad section and the lexicon section (Enter).
void searchNarrators(NurvelApp& app, const std::string& text) {
  app.shell()->selectSection(2);
  auto& sanad = sanadSection(app);
  sanad.tableSegment().clicked();
  sanad.searchEntry().set_text(text);
  sanad.searchEntry().activate();
  // The search runs on the query worker; its result or its failure comes back on the main loop.
  uitest::pumpUntil([&] { return !sanad.searchingNarrators(); });
  uitest::pump();
}

void searchLexicons(NurvelApp& app, const std::string& text) {
  app.shell()->selectSection(3);
  auto& lexicons = dynamic_cast<ui::DictionaryScreen&>(app.shell()->sectionWidget(3));
  lexicons.searchField().set_text(text);
  lexicons.searchField().activate();
  uitest::pumpUntil([&] { return !lexicons.model().searching(); });
  uitest::pump();
}

// Runs `sql` on the working copy as a damaged disk or a broken update would leave it: the file
// keeps its size and content version, so the next start still opens it as it is.
void alterWorkingCopy(const std::filesystem::path& copy, const std::string& sql) {
  const auto size = std::filesystem::file_size(copy);
  const auto version = readContentVersion(copy);
  {
    auto db = sqlite::Connection::openReadWrite(copy);
    db.exec(sql);
  }
  ASSERT_EQ(std::filesystem::file_size(copy), size);
  ASSERT_EQ(readContentVersion(copy), version);
}

// 64 random bytes over the cell pointers of the root page of a full-text index's data.
void scrambleIndexPage(const std::filesystem::path& copy, const std::string& table = "hadiths_fts_data") {
  std::int64_t root = 0;
  std::int64_t pageSize = 0;
  {
    auto db = sqlite::Connection::openReadWrite(copy);
    auto stmt = db.prepare("SELECT rootpage FROM sqlite_schema WHERE name = ?");
    stmt.bindAll(table);
    ASSERT_TRUE(stmt.step());
    root = stmt.getInt("rootpage");
    auto size = db.prepare("PRAGMA page_size");
    ASSERT_TRUE(size.step());
    pageSize = size.getInt("page_size");
  }
  std::mt19937 random(64);
  std::string bytes(64, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  std::fstream file(copy, std::ios::binary | std::ios::in | std::ios::out);
  file.seekp((root - 1) * pageSize + 8);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool searchFailedWith(NurvelApp& app, const char* title) {
  auto& search = searchSection(app);
  return search.bodyMode() == ui::SearchScreen::BodyMode::failed && uitest::isShown(search.failureView()) &&
         search.failureView().titleLabel().get_text() == title && uitest::isShown(search.failureView().repairButton());
}

bool searchFound(NurvelApp& app) {
  return searchSection(app).bodyMode() == ui::SearchScreen::BodyMode::results;
}

ui::DatabaseErrorPage* errorPage(NurvelApp& app) {
  return dynamic_cast<ui::DatabaseErrorPage*>(app.navigator().top());
}

}  // namespace

// Each damaged copy is opened by the real program and used through the real screens: the
// failure shows as a readable message with the repair in place of the results, nothing ends
// the program, and the repair (a fresh copy of the asset) makes the same action work.
TEST(DamagedDatabase, EachCaseShowsAMessageAndTheRepairCuresIt) {
  struct Case {
    const char* name;
    // Damages the working copy; `running` says whether the program runs meanwhile.
    std::function<void(const std::filesystem::path&)> damage;
    bool running;
    // Does what fails, then tells whether the failure shows as expected.
    std::function<bool(NurvelApp&)> failsVisibly;
    std::function<bool(NurvelApp&)> works;
  };
  const auto searchFails = [](const char* title) {
    return [title](NurvelApp& app) {
      searchFor(app, "الاعمال");
      return searchFailedWith(app, title);
    };
  };
  const auto searchWorks = [](NurvelApp& app) {
    searchFor(app, "الاعمال");
    return searchFound(app);
  };
  const auto treeFails = [](NurvelApp& app) {
    lookUpTree(app, "1");
    auto* page = errorPage(app);
    return page != nullptr && page->view().titleLabel().get_text() == kDatabaseBadRowTitle &&
           uitest::isShown(page->view().repairButton());
  };
  const auto treeWorks = [](NurvelApp& app) {
    lookUpTree(app, "1");
    return errorPage(app) == nullptr && sanadSection(app).treeView().tree().has_value();
  };
  const std::vector<Case> cases = {
      {"truncated to half while running",
       [](const std::filesystem::path& copy) {
         std::filesystem::resize_file(copy, std::filesystem::file_size(copy) / 2);
       },
       true, searchFails(kDatabaseDamagedTitle), searchWorks},
      {"random bytes in a page of the hadiths' index", [](const auto& copy) { scrambleIndexPage(copy); }, false,
       searchFails(kDatabaseDamagedTitle), searchWorks},
      {"random bytes in a page of the narrators' index",
       [](const auto& copy) { scrambleIndexPage(copy, "narrators_fts_data"); }, false,
       [](NurvelApp& app) {
         searchNarrators(app, "عمر");
         auto* page = errorPage(app);
         return page != nullptr && page->view().titleLabel().get_text() == kDatabaseDamagedTitle;
       },
       [](NurvelApp& app) {
         searchNarrators(app, "عمر");
         return errorPage(app) == nullptr && sanadSection(app).table().get_model()->children().size() > 0;
       }},
      {"random bytes in a page of the lexicons' index",
       [](const auto& copy) { scrambleIndexPage(copy, "dictionary_fts_data"); }, false,
       [](NurvelApp& app) {
         searchLexicons(app, "كتاب");
         auto* page = errorPage(app);
         return page != nullptr && page->view().titleLabel().get_text() == kDatabaseDamagedTitle;
       },
       [](NurvelApp& app) {
         searchLexicons(app, "كتاب");
         return errorPage(app) == nullptr;
       }},
      {"a tree stored as a blob",
       [](const std::filesystem::path& copy) {
         alterWorkingCopy(copy, "UPDATE hadith_isnad_trees SET tree_json = CAST(tree_json AS BLOB) WHERE hadith_id = 1");
       },
       false, treeFails, treeWorks},
      {"a node count stored as text",
       [](const std::filesystem::path& copy) {
         alterWorkingCopy(copy, "UPDATE hadith_isnad_trees SET node_count = 'x' WHERE hadith_id = 1");
       },
       false, treeFails, treeWorks},
      {"a node at x = 1e308",
       [](const std::filesystem::path& copy) {
         alterWorkingCopy(copy,
                          "UPDATE hadith_isnad_trees SET tree_json = json_set(tree_json, '$.nodes[0].x', 1e308) "
                          "WHERE hadith_id = 1");
       },
       false, treeFails, treeWorks},
      {"a depth of 2^63 - 1",
       [](const std::filesystem::path& copy) {
         alterWorkingCopy(copy, "UPDATE hadith_isnad_trees SET max_depth = 9223372036854775807 WHERE hadith_id = 1");
       },
       false, treeFails, treeWorks},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppEnv e;
    e.start();
    ASSERT_TRUE(e.settle());
    ASSERT_EQ(e.app->state(), NurvelApp::State::ready);
    if (c.running) {
      c.damage(e.workingCopy());
    } else {
      e.restart();
      c.damage(e.workingCopy());
      ASSERT_TRUE(e.settle());
      ASSERT_EQ(e.app->state(), NurvelApp::State::ready) << e.app->errorText().value_or("");
    }
    EXPECT_TRUE(c.failsVisibly(*e.app));
    EXPECT_EQ(e.app->state(), NurvelApp::State::ready);

    std::vector<NurvelApp::State> states;
    e.app->signalStateChanged().connect([&] { states.push_back(e.app->state()); });
    auto* page = errorPage(*e.app);
    if (page != nullptr) {
      page->view().repairButton().clicked();
    } else {
      searchSection(*e.app).failureView().repairButton().clicked();
    }
    ASSERT_TRUE(uitest::pumpUntil([&] { return !states.empty() && e.app->state() == NurvelApp::State::ready; }, 20s));
    EXPECT_EQ(states.front(), NurvelApp::State::loadingSettings);
    EXPECT_TRUE(c.works(*e.app));
    EXPECT_FALSE(std::filesystem::exists(e.supportDir() / AssetInstaller::kDamagedMarkName));
  }
}

// Damage found during a run is remembered: the next start replaces the copy, although its
// size, version and header look sound.
TEST(DamagedDatabase, TheNextStartReplacesACopyThatFailedDuringTheRun) {
  AppEnv e;
  e.start();
  ASSERT_TRUE(e.settle());
  e.restart();
  scrambleIndexPage(e.workingCopy());
  ASSERT_TRUE(e.settle());
  searchFor(*e.app, "الاعمال");
  ASSERT_TRUE(searchFailedWith(*e.app, kDatabaseDamagedTitle));
  EXPECT_TRUE(std::filesystem::exists(e.supportDir() / AssetInstaller::kDamagedMarkName));
  e.restart();
  ASSERT_TRUE(e.settle());
  searchFor(*e.app, "الاعمال");
  EXPECT_TRUE(searchFound(*e.app));
}

// A copy damaged before the start (cut short by a full disk, say) is replaced at the start,
// where the old rule trusted any copy of 1 MiB or more.
TEST(DamagedDatabase, ACopyCutShortIsReplacedAtTheStart) {
  AppEnv e;
  e.start();
  ASSERT_TRUE(e.settle());
  e.restart();
  std::filesystem::resize_file(e.workingCopy(), std::filesystem::file_size(e.workingCopy()) - 4096);
  ASSERT_TRUE(e.settle());
  ASSERT_EQ(e.app->state(), NurvelApp::State::ready);
  searchFor(*e.app, "الاعمال");
  EXPECT_TRUE(searchFound(*e.app));
}

// ---- preferences ----

// A setting that cannot be written: the user is told and the shown state returns to what is
// stored (here the file has become a directory, so nothing can replace it).
TEST(Bootstrap, AFailedSettingWriteIsToldAndTheShownStateReverts) {
  AppEnv e;
  e.start();
  ASSERT_TRUE(e.settle());
  std::filesystem::remove(e.prefsFile());
  std::filesystem::create_directories(e.prefsFile());
  e.app->shell()->themeButton().clicked();
  uitest::pump();
  EXPECT_EQ(e.app->settings().themeMode(), AppThemeMode::warmPaper);
  EXPECT_EQ(e.app->themes().mode(), AppThemeMode::warmPaper);
  auto* page = e.app->navigator().top();
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->snackHost().snackVisible());
  EXPECT_EQ(page->snackHost().snackText(), ui::kSettingNotSavedText);
}
