#pragma once
// The reading screens' test environment: the shared UI harness, plus a copy of the test
// database with a few more rows that only these screens need (books of exactly 150 and 120
// hadiths, a word found in exactly 59 hadiths, a book title written with diacritics, an empty
// book). The extra rows are added to a private copy; the shared fixture is not changed.
#include <filesystem>
#include <optional>
#include <string>

#include <gdk/gdkkeysyms.h>

#include "data/nurvel_db.h"
#include "ui/app_context.h"
#include "ui/navigator.h"
#include "ui/screens/reading_card_list.h"
#include "ui_test_harness.h"

namespace nurvel::readingtest {

inline constexpr std::int64_t kBook150 = 50;      // Bukhari, 150 hadiths, ids 1001..1150
inline constexpr std::int64_t kBook120 = 51;      // Muslim, 120 hadiths, ids 2001..2120
inline constexpr std::int64_t kEmptyBook = 52;    // Bukhari, no hadiths
inline constexpr const char* kWord59 = "القنوت";  // in exactly 59 hadiths of the 150 book
// In the 150 book, hadith 1000 + n stands under "باب الاختبار <(n - 1) / 10 + 1>" for n up to
// 140, and under no bab after that.
inline constexpr const char* kVocalisedTitle = "كِتَابُ الصَّلَاةِ فِي الثِّيَابِ";

// Writes the test database plus the rows above to `path`.
void writeReadingDatabase(const std::filesystem::path& path);

class ReadingEnv {
 public:
  explicit ReadingEnv(int width = 1280, int height = 800);
  ~ReadingEnv();

  uitest::UiTestEnv& base() { return env_; }
  ui::UiContext& ctx() { return *ctx_; }
  NurvelDatabase& db() { return *db_; }
  AppSettings& settings() { return env_.settings(); }
  ui::Navigator& nav() { return env_.nav(); }
  Gtk::Window& window() { return env_.window(); }

  // Pushes a page holding `section` (a shell section), so that it is on screen and has a
  // snack-bar host like in the shell. Returns the page.
  ui::Page& hostSection(std::unique_ptr<Gtk::Widget> section);

  HadithRecord hadith(std::int64_t id);
  CollectionInfo collection(std::int64_t id);
  BookInfo book(std::int64_t collectionId, std::int64_t bookId);

 private:
  uitest::UiTestEnv env_;
  uitest::TempDir dir_;
  std::optional<NurvelDatabase> db_;
  std::optional<ui::UiContext> ctx_;
  std::unique_ptr<Gtk::Widget> hosted_;
};

// Types text into the focused widget of `window`, one key press and release per character,
// through the toolkit's own event dispatch (the input method turns each key into its character,
// as for a user with an Arabic keyboard layout). Runs the main loop after each character unless
// `pumpBetween` is false (a burst faster than any timer of the main loop).
void typeText(Gtk::Window& window, const std::string& utf8, bool pumpBetween = true);
// One key (e.g. GDK_KEY_BackSpace, GDK_KEY_Return) the same way.
void pressKey(Gtk::Window& window, guint keyval);

// Runs the main loop until the window has laid out and painted one more frame (pump() alone
// returns before a frame that the frame clock has scheduled for later), then drains what is left.
void settle(Gtk::Window& window);

// Runs the main loop until the list has nothing left to do: every item built that it builds by
// itself (all of them, a couple per frame, or those near the view) and the replaced ones gone.
// Returns false after `timeout`.
bool waitForCards(const ui::LazyCardList& list, std::chrono::milliseconds timeout = std::chrono::seconds(20));

// Absolute font size (in pixels) that the label's Pango attributes give its whole text.
double attributeSizePx(Gtk::Label& label);

}  // namespace nurvel::readingtest
