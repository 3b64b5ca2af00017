// Pictures of the study features on a given database (the real one for docs/): a Bukhari
// hadith page with its headings and reference line, a book read bab by bab, a narrator page,
// the Prophet's page, a many-chain tree as it opens, the same tree saved as a picture, the
// lexicon lookup with a matn's rare words, and the history page.
// Usage: ui_study_screenshots <database> <output directory>
#include <gtk/gtk.h>
#include <gtkmm/main.h>

#include <iostream>

#include "core/reading_history.h"
#include "data/nurvel_db.h"
#include "ui/app_locale.h"
#include "ui/history_screen.h"
#include "ui/screens/books_screen.h"
#include "ui/screens/hadith_detail_screen.h"
#include "ui/screens/isnad_tree_screen.h"
#include "ui/screens/narrator_detail_screen.h"
#include "ui/theme_css.h"
#include "ui_test_harness.h"

using namespace nurvel;
using namespace nurvel::ui;
using namespace std::chrono_literals;

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: ui_study_screenshots <database> <output directory>\n";
    return 2;
  }
  gtk_init(&argc, &argv);
  Gtk::Main::init_gtkmm_internals();
  useArabicEverywhere();
  registerBundledFonts(NURVEL_BUNDLE_ASSETS_DIR "/fonts");
  const std::filesystem::path out = argv[2];
  std::filesystem::create_directories(out);

  uitest::UiTestEnv env(1280, 720);
  uitest::pumpFor(300ms);
  NurvelDatabase db = NurvelDatabase::openAtPath(argv[1]);
  UiContext ctx{db, env.settings(), env.ctx().catalog, env.registry(), env.nav()};
  auto shot = [&](const std::string& name) {
    uitest::pumpFor(600ms);
    uitest::saveScreenshot(env.window(), out / name);
    std::cout << (out / name).string() << "\n";
  };
  auto byNumber = [&](std::int64_t collection, const char* number) {
    auto h = db.getHadithByCollectionAndNumber(collection, number);
    if (!h) throw std::runtime_error(std::string("no hadith ") + number);
    return *h;
  };

  // A hadith page: book and bab, previous and next, the reference line.
  env.nav().push(makeHadithDetailScreen(ctx, byNumber(1, "8")));
  shot("study_hadith_page.png");
  env.nav().pop();
  // The lexicon link of Bukhari 2 without a selection: the matn's rare words as chips.
  env.nav().push(makeHadithDetailScreen(ctx, byNumber(1, "2")));
  if (auto* page = dynamic_cast<HadithDetailScreen*>(env.nav().top()); page && page->dictionaryButton()) {
    page->dictionaryButton()->clicked();
    shot("study_lexicon_chips.png");
    env.nav().pop();
  }
  env.nav().pop();

  // A Riyad hadith: al-Nawawi's takhrij and its own bab.
  env.nav().push(makeHadithDetailScreen(ctx, byNumber(3, "308")));
  shot("study_riyad_page.png");
  env.nav().pop();

  // The book reader, bab by bab.
  const auto collections = db.getCollections();
  const auto books = db.getBooks(1);
  if (!collections.empty() && books.size() > 1) {
    env.nav().push(std::make_unique<BookHadithsScreen>(ctx, collections[0], books[1]));
    shot("study_book_reader.png");
    env.nav().pop();
  }

  // A narrator page, and the Prophet's.
  auto top = db.searchNarrators("", std::nullopt);
  if (!top.empty()) {
    env.nav().push(makeNarratorDetailScreen(ctx, top.front()));
    shot("study_narrator.png");
    env.nav().pop();
  }
  for (const auto& n : db.searchNarrators("", std::string("prophet"))) {
    env.nav().push(makeNarratorDetailScreen(ctx, n));
    shot("study_prophet.png");
    env.nav().pop();
    break;
  }

  // A many-chain tree as it opens, and saved as a picture (by id: numbers may be renumbered,
  // ids never change).
  auto manyChains = db.getHadithById(206664);
  if (!manyChains) throw std::runtime_error("no hadith with id 206664");
  env.nav().push(makeIsnadTreeScreen(ctx, *manyChains));
  shot("study_tree_fitted.png");
  if (auto* page = dynamic_cast<IsnadTreeScreen*>(env.nav().top()); page && page->hasTree()) {
    page->saveTo(out / "study_tree_saved.png", TreeImageFormat::png);
    std::cout << (out / "study_tree_saved.png").string() << "\n";
  }
  env.nav().pop();
  env.nav().push(makeIsnadTreeScreen(ctx, byNumber(1, "1")));
  shot("study_tree_bukhari_1.png");
  env.nav().pop();

  // The history page after a few hadiths and searches.
  ReadingHistory history(env.settings().prefs());
  history.recordSearch("إنما الأعمال بالنيات");
  history.recordSearch("الجار");
  for (const char* n : {"1", "2", "8"}) history.recordHadith(byNumber(1, n).id);
  env.nav().push(std::make_unique<HistoryScreen>(ctx, [](const std::string&) {}));
  shot("study_history.png");
  env.nav().pop();
  uitest::pumpFor(50ms);
  return 0;
}
