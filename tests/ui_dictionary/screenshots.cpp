// Pictures of the lexicon and catalog views for looking at them (not a test): the lexicon home,
// a letter listing, search results, an entry page, the catalog list and a book page, in the
// three themes. Uses the bundle's database when it has been built, else the test database.
//   xvfb-run -a build/tests/ui_dictionary/ui_dictionary_screenshots [output-dir]
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>

#include "data/nurvel_db.h"
#include "ui/screens/catalog_screen.h"
#include "ui/screens/dictionary_screen.h"
#include "ui/widgets/dictionary_entry_card.h"
#include "ui/navigator.h"
#include "ui_test_harness.h"

using namespace nurvel;
using namespace nurvel::ui;
using namespace std::chrono_literals;

namespace {

// The folder comes from the NURVEL_SCREENSHOT_DIR environment variable; without it, a relative
// "screenshots" folder under the working directory is used.
std::filesystem::path outputDir() {
  const char* dir = std::getenv("NURVEL_SCREENSHOT_DIR");
  return dir ? dir : "screenshots";
}

// Runs the event loop for 250 ms so that layout and drawing finish before a picture is taken.
void settle() { uitest::pumpFor(250ms); }

}  // namespace

TEST(Screenshots, LexiconAndCatalog) {
  uitest::UiTestEnv env(1280, 800);
  const auto dir = outputDir();
  std::filesystem::create_directories(dir);
  std::optional<NurvelDatabase> real;
  const std::filesystem::path realPath = std::filesystem::path(NURVEL_BUNDLE_ASSETS_DIR) / "db/nurvel.sqlite";
  // The bundle's database counts as built only if it exists and is larger than 20,000,000 bytes;
  // otherwise the test database from env.db() is used.
  if (std::filesystem::exists(realPath) && std::filesystem::file_size(realPath) > 20'000'000) {
    real.emplace(NurvelDatabase::openAtPath(realPath));
  }
  // `real` is declared before `ctx` in the same scope, so the database it lends stays alive for
  // every pass below.
  UiContext ctx{real ? *real : env.db(), env.settings(), env.ctx().catalog, env.registry(), env.nav()};

  // Each pass sets the theme before building any screen, so all six pictures of the pass are in
  // that theme.
  for (auto [mode, name] : {std::pair{AppThemeMode::warmPaper, "warm"}, std::pair{AppThemeMode::light, "light"},
                            std::pair{AppThemeMode::dark, "dark"}}) {
    env.settings().setThemeMode(mode);
    // A new manual clock for each pass: the screen's timers fire only when advance() is called.
    ManualTimerSource timers;
    auto page = std::make_unique<Page>(ctx, "المعجم وغريب الحديث");
    auto* screen = Gtk::make_managed<DictionaryScreen>(ctx, "", timers);
    page->body().pack_start(*screen, Gtk::PACK_EXPAND_WIDGET);
    screen->show();
    env.nav().push(std::move(page));
    settle();
    uitest::saveScreenshot(env.window(), dir / (std::string("dictionary-home-") + name + ".png"));

    // at(1) is the second letter chip; it throws std::out_of_range if the home shows fewer than
    // two.
    screen->homeLetterChips().at(1)->clicked();
    settle();
    uitest::saveScreenshot(env.window(), dir / (std::string("dictionary-letter-") + name + ".png"));

    screen->searchField().set_text("الصلاة");
    // Advancing 180 ms fires any timer the screen set that falls due within that time.
    timers.advance(180ms);
    settle();
    uitest::saveScreenshot(env.window(), dir / (std::string("dictionary-search-") + name + ".png"));

    // The entry picture is taken only when the search yields at least one card, so a theme may
    // lack it.
    if (!screen->cards().empty()) {
      env.nav().push(makeDictionaryEntryDetailScreen(ctx, screen->cards().front()->entry()));
      settle();
      uitest::saveScreenshot(env.window(), dir / (std::string("dictionary-entry-") + name + ".png"));
    }
    // Emptying the stack makes the catalog page the only page shown.
    env.nav().clear();

    auto catalogPage = std::make_unique<Page>(ctx, "دليل كتب السنة");
    auto* catalog = Gtk::make_managed<CatalogScreen>(ctx);
    catalogPage->body().pack_start(*catalog, Gtk::PACK_EXPAND_WIDGET);
    catalog->show();
    env.nav().push(std::move(catalogPage));
    settle();
    uitest::saveScreenshot(env.window(), dir / (std::string("catalog-list-") + name + ".png"));
    if (!catalog->visibleCards().empty()) {
      env.nav().push(makeCatalogBookDetailScreen(ctx, catalog->visibleCards().front()->book()));
      settle();
      uitest::saveScreenshot(env.window(), dir / (std::string("catalog-book-") + name + ".png"));
    }
    // Emptying the stack again lets the next theme start from no pages.
    env.nav().clear();
    settle();
  }
  std::cout << "screenshots in " << std::filesystem::absolute(dir) << "\n";
}
