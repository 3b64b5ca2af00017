// Pictures of the reading screens on the real database, for looking at them as a reader would
// (not a test). Usage: ui_reading_screenshots OUTPUT_DIR [DATABASE]
#include <gtk/gtk.h>
#include <gdkmm/pixbuf.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "core/app_settings.h"
#include "core/asset_bundle.h"
#include "data/catalog_repository.h"
#include "data/nurvel_db.h"
#include "nurvel/engine/plugin_registry.h"
#include "ui/app_locale.h"
#include "ui/navigator.h"
#include "ui/screens/books_screen.h"
#include "ui/screens/hadith_detail_screen.h"
#include "ui/screens/narrator_detail_screen.h"
#include "ui/screens/search_screen.h"
#include "ui/theme_css.h"
#include "ui/widgets/focus_node.h"
#include "ui/navigator.h"

using namespace nurvel;

namespace {

// Pumps every pending GTK event, then sleeps 5 ms, until the whole duration has passed. It never
// returns early, even when the queue empties sooner, so a caller gets a fixed settling time.
void run(std::chrono::milliseconds d) {
  const auto end = std::chrono::steady_clock::now() + d;
  while (std::chrono::steady_clock::now() < end) {
    while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Runs the loop for 400 ms so layout and redraws after a search, scroll or theme change reach the
// window. It then copies the window's full area from (0,0) into a pixbuf, saves it as PNG and
// prints the path.
void shoot(Gtk::Window& window, const std::filesystem::path& file) {
  run(std::chrono::milliseconds(400));
  auto gw = window.get_window();
  auto pixbuf = Gdk::Pixbuf::create(gw, 0, 0, gw->get_width(), gw->get_height());
  pixbuf->save(file.string(), "png");
  std::printf("%s\n", file.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIR [DATABASE]\n", argv[0]);
    return 2;
  }
  const std::filesystem::path out = argv[1];
  std::filesystem::create_directories(out);
  const std::filesystem::path assets = NURVEL_BUNDLE_ASSETS_DIR;
  // The DATABASE argument is optional; without it the bundled assets/db/nurvel.sqlite is read.
  const std::filesystem::path dbPath = argc > 2 ? argv[2] : (assets / "db" / "nurvel.sqlite").string();
  // gtk_init_check fails when no display can be opened; exit code 1 keeps that apart from the
  // usage error's 2.
  if (!gtk_init_check(&argc, &argv)) return 1;
  Gtk::Main::init_gtkmm_internals();
  ui::useArabicEverywhere();
  ui::registerBundledFonts(assets / "fonts");

  auto db = NurvelDatabase::openAtPath(dbPath);
  AppSettings settings;
  DirectoryAssetBundle bundle(assets.parent_path());
  auto catalog = CatalogRepository::load(bundle);
  engine::PluginRegistry registry;
  ui::ThemeManager themes;
  themes.apply(settings.themeMode());
  // The listener reapplies the theme on every settings change, which is how the setThemeMode calls
  // below recolour the window before the next shot.
  settings.addListener([&] { themes.apply(settings.themeMode()); });

  Gtk::Window window;
  window.set_title("Sarvel Hadith");
  window.set_default_size(1100, 800);
  ui::Navigator nav;
  window.add(nav);
  ui::UiContext ctx{db, settings, catalog, registry, nav};
  ui::FocusNode focus;
  // With a manual timer source, the search's typing pause ends only when timers.advance is called,
  // so every set_text below is followed by an advance before shooting.
  ui::ManualTimerSource timers;

  auto host = std::make_unique<ui::Page>(ctx, "البحث السريع في السنة");
  // The page's own body children are hidden so the packed search screen is all that shows in it.
  for (Gtk::Widget* c : host->body().get_children()) c->hide();
  // make_managed gives ownership to the body box once packed; the reference stays usable while the
  // navigator keeps the host page.
  auto& search = *Gtk::make_managed<ui::SearchScreen>(ctx, focus, timers);
  host->body().pack_start(search, Gtk::PACK_EXPAND_WIDGET);
  search.show();
  nav.push(std::move(host));
  nav.show();
  window.show();
  shoot(window, out / "search-welcome.png");

  search.field().set_text("إنما الأعمال بالنيات");
  // 180 ms is the pause after which the search runs; 179 ms would leave the welcome card.
  timers.advance(std::chrono::milliseconds(180));
  shoot(window, out / "search-results.png");
  search.sanadChip().clicked();
  search.collectionChip(3).clicked();
  shoot(window, out / "search-riyad-sanad.png");
  // Clicking the sanad chip and chip 0 again restores the default filters before the next shots.
  search.sanadChip().clicked();
  search.collectionChip(0).clicked();
  search.field().set_text("qwerty");
  timers.advance(std::chrono::milliseconds(180));
  shoot(window, out / "search-none.png");
  search.field().set_text("الصلاة");
  timers.advance(std::chrono::milliseconds(180));
  // The extra 300 ms lets the result list build before scrolling. The adjustment clamps 6000 to
  // its range, so a large value scrolls towards the end.
  run(std::chrono::milliseconds(300));
  search.scroller().get_vadjustment()->set_value(6000);
  shoot(window, out / "search-scrolled.png");
  // Each call types a query, ends the pause, lets the results settle and saves one shot.
  auto searchAndShoot = [&](const char* query, const char* file) {
    search.field().set_text(query);
    timers.advance(std::chrono::milliseconds(180));
    run(std::chrono::milliseconds(300));
    shoot(window, out / file);
  };
  // The half-remembered hadith: close matches, a reference, the other places of a report.
  searchAndShoot("من يرد الله به خير يفقهه في الدين", "search-close.png");
  searchAndShoot("خ 6018", "search-reference.png");
  searchAndShoot("الحياء شعبة", "search-close-places.png");
  // If the database has no such hadith, this shot is skipped.
  if (auto agreed = db.getHadithByCollectionAndNumber(1, "9")) {
    nav.push(ui::makeHadithDetailScreen(ctx, *agreed));
    run(std::chrono::milliseconds(300));
    // The static_cast relies on the top page being the detail screen just pushed.
    auto* detail = static_cast<ui::HadithDetailScreen*>(nav.top());
    if (detail->parallelsRow() != nullptr) {
      // The scroller is looked for three parents above the content box. If the layout differs,
      // dynamic_cast yields null and the page is shot unscrolled. Setting the value to upper
      // clamps to the end, where the parallels row is.
      auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(detail->content().get_parent()->get_parent()->get_parent());
      if (scroller != nullptr) scroller->get_vadjustment()->set_value(scroller->get_vadjustment()->get_upper());
    }
    shoot(window, out / "detail-parallels.png");
    nav.pop();
  }

  // The Sunan: verdicts on the cards, the grade filter of one collection, a reference by its
  // siglum, and the page of a graded hadith with all its verdicts, in the light and dark themes.
  searchAndShoot("احفظ الله يحفظك", "sunan-search.png");
  searchAndShoot("طلب العلم فريضة على كل مسلم", "sunan-search-ibnmajah.png");
  searchAndShoot("د 4607", "sunan-reference.png");
  // A narrow window: the reference chip and the verdict share the card's first line.
  window.resize(520, 800);
  searchAndShoot("زبير علي زئي", "sunan-narrow.png");
  searchAndShoot("من سلك طريقا يلتمس فيه علما", "sunan-narrow.png");
  window.resize(1100, 800);
  // The Abu Dawud chip is found by its label, not by index, since the chips follow the database's
  // collections.
  for (std::size_t i = 0; i < search.collectionChipCount(); ++i) {
    if (search.collectionChip(i).text() == "أبو داود") search.collectionChip(i).clicked();
  }
  search.field().set_text("الصلاة");
  timers.advance(std::chrono::milliseconds(180));
  // The grade row exists only when a selected collection has verdicts; without it the shot shows
  // the unfiltered results.
  if (search.gradeFilterShown()) search.gradeChip(3).clicked();  // ضعيف
  run(std::chrono::milliseconds(300));
  shoot(window, out / "sunan-grade-filter.png");
  settings.setThemeMode(AppThemeMode::dark);
  shoot(window, out / "sunan-grade-filter-dark.png");
  settings.setThemeMode(AppThemeMode::warmPaper);
  search.collectionChip(0).clicked();
  // Each pair is a collection id and a hadith number. The id names the files, for example
  // sunan-detail-5.png and sunan-detail-5-dark.png; a missing hadith writes neither.
  for (const auto& [collection, number] : {std::pair<std::int64_t, const char*>{5, "2516"}, {7, "224"}}) {
    if (auto graded = db.getHadithByCollectionAndNumber(collection, number)) {
      nav.push(ui::makeHadithDetailScreen(ctx, *graded));
      shoot(window, out / ("sunan-detail-" + std::to_string(collection) + ".png"));
      settings.setThemeMode(AppThemeMode::dark);
      shoot(window, out / ("sunan-detail-" + std::to_string(collection) + "-dark.png"));
      settings.setThemeMode(AppThemeMode::warmPaper);
      nav.pop();
    }
  }

  // A narrator of every collection: a count and a filter chip for each.
  auto narrators = db.searchNarrators("أبو هريرة");
  // With no narrator found, the narrator shot is skipped.
  if (!narrators.empty()) {
    nav.push(ui::makeNarratorDetailScreen(ctx, narrators[0]));
    shoot(window, out / "narrator-counts.png");
    nav.pop();
  }

  // The hadith pages of the first result of each collection.
  for (std::int64_t collection : {1, 3}) {
    auto found = db.searchHadiths("إنما الأعمال بالنيات", collection);
    if (found.empty()) continue;
    // This flips the bookmark of the first result before its page opens, so the shot includes the
    // changed bookmark state.
    settings.toggleBookmark(found[0].id);
    nav.push(ui::makeHadithDetailScreen(ctx, found[0]));
    shoot(window, out / ("detail-" + std::to_string(collection) + ".png"));
    nav.pop();
  }

  auto books = std::make_unique<ui::Page>(ctx, "الكتب والفهارس");
  for (Gtk::Widget* c : books->body().get_children()) c->hide();
  auto& section = *Gtk::make_managed<ui::BooksScreen>(ctx);
  books->body().pack_start(section, Gtk::PACK_EXPAND_WIDGET);
  section.show();
  nav.push(std::move(books));
  shoot(window, out / "books.png");
  auto collections = db.getCollections();
  // at(0) throws std::out_of_range if the database lists no collections; the same holds for
  // bookList.at(0) with no books.
  nav.push(std::make_unique<ui::BookIndexScreen>(ctx, collections.at(0)));
  shoot(window, out / "book-index.png");
  auto* index = static_cast<ui::BookIndexScreen*>(nav.top());
  index->filterField().set_text("الصلاة");
  shoot(window, out / "book-index-filtered.png");
  auto bookList = db.getBooks(collections.at(0).id);
  nav.push(std::make_unique<ui::BookHadithsScreen>(ctx, collections.at(0), bookList.at(0)));
  shoot(window, out / "reader.png");
  auto* reader = static_cast<ui::BookHadithsScreen*>(nav.top());
  // Scrolling to upper clamps to the last page of the reader.
  reader->scroller().get_vadjustment()->set_value(reader->scroller().get_vadjustment()->get_upper());
  shoot(window, out / "reader-end.png");
  settings.setThemeMode(AppThemeMode::dark);
  shoot(window, out / "reader-end-dark.png");
  // Every page is removed before main returns, so none remain while main's locals are destroyed.
  nav.clear();
  return 0;
}
