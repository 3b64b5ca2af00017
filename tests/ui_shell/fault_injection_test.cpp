// Every table and column of a built database damaged in turn, through the real program: for each
// table it is dropped, then each of its columns is set to NULL, then to a value of another type
// (text where a number belongs, a blob where text belongs). The one window goes through the
// search, a hadith page, the tree, a narrator, the books, the lexicons and the catalog, and the
// command-line tool runs on the same file: the window stays alive, what fails shows a message,
// the tool answers or says what is wrong on one line, and the repair brings everything back.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <fstream>
#include <sstream>

#include <gtkmm/eventbox.h>
#include <gtkmm/treeview.h>

#include "core/app_paths.h"
#include "core/asset_bundle.h"
#include "data/asset_installer.h"
#include "data/nurvel_db.h"
#include "data/sqlite.h"
#include "main.h"
#include "ui/home_shell.h"
#include "ui/main_loop.h"
#include "ui/screens/books_screen.h"
#include "ui/screens/dictionary_screen.h"
#include "ui/screens/hadith_detail_screen.h"
#include "ui/screens/isnad_tree_screen.h"
#include "ui/screens/narrator_detail_screen.h"
#include "ui/screens/sanad_screen.h"
#include "ui/screens/search_screen.h"
#include "ui/widgets/database_error_view.h"
#include "ui/widgets/hadith_card.h"
#include "ui_test_harness.h"

using namespace nurvel;
using namespace std::chrono_literals;

namespace {

namespace fs = std::filesystem;

struct Damage {
  std::string name;
  std::string sql;
};

// The schema as built: every table (a full-text table only dropped: its rows are not values
// of ours) and each ordinary table's columns with their declared types.
std::vector<std::pair<std::string, std::vector<Damage>>> damagesOf(const fs::path& database) {
  auto db = sqlite::Connection::openReadOnly(database);
  std::vector<std::pair<std::string, bool>> tables;
  auto list = db.prepare("SELECT name, type FROM pragma_table_list WHERE schema = 'main' AND type IN ('table', 'virtual') "
                         "AND name NOT LIKE 'sqlite_%' ORDER BY name");
  while (list.step()) tables.emplace_back(list.getText("name"), list.getText("type") == "virtual");
  std::vector<std::pair<std::string, std::vector<Damage>>> out;
  for (const auto& [table, isVirtual] : tables) {
    std::vector<Damage> damages{{"dropped", "DROP TABLE \"" + table + "\""}};
    if (!isVirtual) {
      auto columns = db.prepare("SELECT name, type FROM pragma_table_info(?)");
      columns.bindAll(table);
      while (columns.step()) {
        const std::string column = columns.getText("name");
        std::string type = columns.getText("type");
        for (char& c : type) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const bool numeric = type.find("INT") != std::string::npos || type.find("REAL") != std::string::npos ||
                             type.find("NUM") != std::string::npos;
        const std::string set = "UPDATE \"" + table + "\" SET \"" + column + "\" = ";
        damages.push_back({column + " NULL", set + "NULL"});
        // Text does not turn into a number in a numeric column, and a blob stays a blob anywhere.
        damages.push_back({column + " of another type", set + (numeric ? "'x'" : "X'FFFE00'")});
      }
    }
    out.emplace_back(table, std::move(damages));
  }
  return out;
}

std::string readFile(const fs::path& p) {
  std::ifstream in(p);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct FaultEnv {
  uitest::TempDir dir;
  uitest::ScopedXdgDataHome xdg{dir / "xdg"};
  fs::path bundle = dir / "bundle";
  std::unique_ptr<DirectoryAssetBundle> assets;
  engine::PluginRegistry registry;
  Gtk::Window window;
  Gtk::EventBox host;
  NurvelApp* app = nullptr;

  FaultEnv() {
    fs::create_directories(dir / "xdg");
    uitest::writeFixtureAssets(bundle, true);
    assets = std::make_unique<DirectoryAssetBundle>(bundle);
    app = Gtk::make_managed<NurvelApp>(*assets, registry);
    window.set_default_size(1280, 720);
    host.add(*app);
    window.add(host);
    window.show_all();
  }
  ~FaultEnv() {
    host.remove();
    delete app;
    uitest::pump();
  }
  fs::path supportDir() const { return dir / "xdg" / kApplicationId; }
  fs::path workingCopy() const { return supportDir() / "nurvel_v2.sqlite"; }
  fs::path asset() const { return bundle / "assets" / "db" / "nurvel.sqlite"; }
  bool settle() {
    return uitest::pumpUntil(
        [&] { return app->state() == NurvelApp::State::ready || app->state() == NurvelApp::State::failed; }, 20s);
  }
  // A fresh copy with `sql` run on it, put in place by a rename (the running program keeps the
  // file it has open), then the program starts over on it as the retry button does.
  // False when SQLite refuses the damage itself (a text id in an INTEGER PRIMARY KEY).
  bool startOnDamagedCopy(const std::string& sql) {
    const fs::path next = supportDir() / "next.sqlite";
    fs::copy_file(asset(), next, fs::copy_options::overwrite_existing);
    try {
      {
        // A hostile file need not keep the NOT NULL of the schema: taken out of the stored
        // schema text, as such a file would have it, so that NULLs can be written.
        auto db = sqlite::Connection::openReadWrite(next);
        db.exec("PRAGMA writable_schema = ON; "
                "UPDATE sqlite_schema SET sql = replace(sql, 'NOT NULL', '') WHERE type = 'table'; "
                "PRAGMA writable_schema = OFF;");
      }
      auto db = sqlite::Connection::openReadWrite(next);
      db.exec(sql);
    } catch (const sqlite::Error&) {
      fs::remove(next);
      return false;
    }
    fs::rename(next, workingCopy());
    fs::remove(supportDir() / AssetInstaller::kDamagedMarkName);
    app->bootstrap();
    return true;
  }
};

ui::SearchScreen& searchSection(NurvelApp& app) { return dynamic_cast<ui::SearchScreen&>(app.shell()->sectionWidget(0)); }
ui::SanadScreen& sanadSection(NurvelApp& app) { return dynamic_cast<ui::SanadScreen&>(app.shell()->sectionWidget(2)); }

// What the user sees after an action: a failure shows as the error page, the search section's
// error view, or the start-up error page; all with the repair when the database is the cause.
bool messageShown(NurvelApp& app) {
  if (app.state() == NurvelApp::State::failed) return !app.errorText().value_or("").empty();
  if (auto* page = dynamic_cast<ui::DatabaseErrorPage*>(app.navigator().top())) {
    return !page->view().titleLabel().get_text().empty();
  }
  return false;
}

void backToShell(NurvelApp& app) {
  while (app.state() == NurvelApp::State::ready && app.navigator().depth() > 1) {
    app.navigator().pop();
    uitest::pump();
  }
}

// One step of the tour; false when the program has left the home (the start-up error page).
bool step(NurvelApp& app, int& messages, const std::function<void(ui::UiContext&)>& action) {
  if (app.state() != NurvelApp::State::ready || !app.shell()) return false;
  ui::UiContext& ctx = app.shell()->ctx();
  // What a click would run: the same guard as the toolkit's handlers.
  ui::runGuarded([&] { action(ctx); });
  uitest::pump();
  if (messageShown(app)) ++messages;
  backToShell(app);
  return app.state() == NurvelApp::State::ready;
}

// The tour of the screens; returns how many steps showed a message.
int tour(NurvelApp& app) {
  int messages = 0;
  step(app, messages, [&](ui::UiContext&) {
    auto& search = searchSection(app);
    search.field().set_text("الصلاة");
    search.field().activate();
    uitest::pumpUntil([&search]() { return !search.model().searching(); }, 10s);
    uitest::pump();
    if (search.bodyMode() == ui::SearchScreen::BodyMode::failed) ++messages;
    if (!search.cards().empty()) {
      search.cards().front()->tap();  // the hadith page
      uitest::pump();
      if (messageShown(app)) ++messages;
    }
  });
  step(app, messages, [&](ui::UiContext& ctx) {
    if (auto hadith = ctx.db.getHadithById(1)) ctx.nav.push(ui::makeIsnadTreeScreen(ctx, *hadith));
  });
  step(app, messages, [&](ui::UiContext&) {
    app.shell()->selectSection(2);
    auto& sanad = sanadSection(app);
    sanad.numberEntry().set_text("1");
    sanad.loadButton().clicked();
  });
  step(app, messages, [&](ui::UiContext&) {
    auto& sanad = sanadSection(app);
    sanad.tableSegment().clicked();
    sanad.searchEntry().set_text("عمر");
    sanad.searchEntry().activate();
    uitest::pump();
    auto model = sanad.table().get_model();
    if (model && !model->children().empty()) {
      sanad.table().row_activated(model->get_path(model->children().begin()), *sanad.table().get_column(0));
    }
  });
  step(app, messages, [&](ui::UiContext& ctx) {
    if (auto narrator = ctx.db.getNarratorById(1)) ctx.nav.push(ui::makeNarratorDetailScreen(ctx, *narrator));
  });
  step(app, messages, [&](ui::UiContext& ctx) {
    app.shell()->selectSection(1);
    const auto collections = ctx.db.getCollections();
    if (collections.empty()) return;
    ctx.nav.push(std::make_unique<ui::BookIndexScreen>(ctx, collections.front()));
    uitest::pump();
    const auto books = ctx.db.getBooks(collections.front().id);
    if (!books.empty()) ctx.nav.push(std::make_unique<ui::BookHadithsScreen>(ctx, collections.front(), books.front()));
  });
  step(app, messages, [&](ui::UiContext&) {
    app.shell()->selectSection(3);
    auto& lexicons = dynamic_cast<ui::DictionaryScreen&>(app.shell()->sectionWidget(3));
    lexicons.searchField().set_text("كتاب");
    lexicons.searchField().activate();
  });
  step(app, messages, [&](ui::UiContext&) { app.shell()->selectSection(4); });
  if (app.state() == NurvelApp::State::ready) app.shell()->selectSection(0);
  return messages;
}

// The command-line tool on the damaged file: an answer (exit 0) or one line on stderr (exit 1).
void checkTool(const fs::path& database, const fs::path& scratch) {
  const std::vector<std::string> commands = {"books 1",         "find-hadiths 'خ 1'", "cite 300",
                                             "narrator-hadiths 1", "tree 1",            "search-dictionary كتاب"};
  for (const std::string& command : commands) {
    SCOPED_TRACE(command);
    const fs::path err = scratch / "stderr.txt";
    const std::string line = std::string(NURVEL_QUERY_BINARY) + " --db '" + database.string() + "' " + command +
                             " >/dev/null 2>'" + err.string() + "'";
    const int status = std::system(line.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal";
    const int code = WEXITSTATUS(status);
    EXPECT_TRUE(code == 0 || code == 1) << code;
    const std::string text = readFile(err);
    if (code == 1) {
      EXPECT_FALSE(text.empty());
      EXPECT_EQ(text.find('\n'), text.size() - 1) << text;
    }
  }
}

}  // namespace

// The tables are dealt out to a few shards, run as separate tests so that ctest can run them
// side by side; each shard reuses one window for all of its cases.
constexpr int kShards = 4;

class FaultInjection : public ::testing::TestWithParam<int> {};

TEST_P(FaultInjection, EveryTableAndColumnDamagedLeavesTheProgramUsable) {
  FaultEnv e;
  ASSERT_TRUE(e.settle());
  ASSERT_EQ(e.app->state(), NurvelApp::State::ready);
  const auto plan = damagesOf(e.asset());
  ASSERT_GT(plan.size(), 10u);
  std::size_t cases = 0;
  std::size_t refused = 0;
  for (std::size_t t = 0; t < plan.size(); ++t) {
    if (static_cast<int>(t % kShards) != GetParam()) continue;
    const auto& [table, damages] = plan[t];
    for (const Damage& damage : damages) {
      SCOPED_TRACE(table + ": " + damage.name);
      if (!e.startOnDamagedCopy(damage.sql)) {
        ++refused;
        continue;
      }
      ++cases;
      ASSERT_TRUE(e.settle());
      if (e.app->state() == NurvelApp::State::failed) {
        // Refused at the start: said so, with the repair when the database is the cause.
        EXPECT_FALSE(e.app->errorText().value_or("").empty());
        EXPECT_TRUE(uitest::isShown(e.app->repairButton())) << e.app->errorText().value_or("");
      } else {
        tour(*e.app);
        EXPECT_TRUE(e.app->state() == NurvelApp::State::ready || e.app->state() == NurvelApp::State::failed);
      }
      checkTool(e.workingCopy(), e.dir.path());
    }
    // The repair, as the user runs it: a fresh copy, and the search finds again.
    SCOPED_TRACE(table + ": repaired");
    bool restarted = false;
    sigc::connection watch = e.app->signalStateChanged().connect([&] { restarted = true; });
    e.app->repairDatabase();
    ASSERT_TRUE(uitest::pumpUntil([&] { return restarted; }, 5s));
    watch.disconnect();
    ASSERT_TRUE(e.settle());
    ASSERT_EQ(e.app->state(), NurvelApp::State::ready) << e.app->errorText().value_or("");
    auto& search = searchSection(*e.app);
    search.field().set_text("الاعمال");
    search.field().activate();
    uitest::pumpUntil([&search]() { return !search.model().searching(); }, 10s);
    uitest::pump();
    EXPECT_EQ(search.bodyMode(), ui::SearchScreen::BodyMode::results);
    EXPECT_EQ(readFile(e.workingCopy()), readFile(e.asset()));
  }
  RecordProperty("cases", static_cast<int>(cases));
  // Only a rowid column refuses another type; everything else was damaged as planned.
  EXPECT_LT(refused, plan.size());
}

INSTANTIATE_TEST_SUITE_P(Shards, FaultInjection, ::testing::Range(0, kShards));
