#pragma once
// The one widget that shows a hadith in a list (search results, the book reader, bookmarks,
// a narrator's hadiths): reference chip, book title, optional sanad box, the matn with the
// query words highlighted, companion and citation badges, and the tree / copy / bookmark
// actions. A click anywhere else on the card runs onTap.
//
// The card follows the settings store by itself (font size, show-sanad flag, bookmark icon,
// theme colours), so a list only needs rebuilding when its membership changes.
#include "ui/widgets/tappable_card.h"
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gdkmm/pixbuf.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include "core/app_settings.h"
#include "core/theme.h"
#include "data/hadith_finder.h"
#include "data/models.h"
#include "ui/app_context.h"
#include "ui/settings_watch.h"
#include "ui/widgets/chips.h"
#include "ui/widgets/paragraph_label.h"

namespace nurvel::ui {

inline constexpr const char* kAgreedUponText = "متفق عليه";

// The style class of a named verdict by its grade class: "sahih", "hasan", "daif", "mawdu",
// or "other" for any other class.
const char* gradeCssClass(const std::string& gradeClass);

class HadithCard : public TappableCard {
 public:
  HadithCard(HadithRecord record, AppSettings& settings, std::string query,
             std::optional<bool> showSanad, std::function<void()> onTap,
             std::function<void()> onOpenIsnad);

  // The card as every list uses it: a tap pushes the hadith page, the tree button the isnad
  // tree page, both with the context's database and settings.
  static HadithCard* makeManaged(UiContext& ctx, const HadithRecord& record, const std::string& query,
                                 std::optional<bool> showSanad = std::nullopt);

  // Re-reads the settings store (also run on every notice).
  void rebuild();
  // Highlights another query's words, or with stem keys a close match's (a card kept for the
  // next search's list).
  void setHighlight(const std::string& query, std::vector<std::string> stemKeys);
  const std::string& query() const { return query_; }

  // A close match: the words holding one of these stem keys are highlighted instead of the
  // words of the query.
  void setStemHighlight(std::vector<std::string> keys);
  // The other places of the same report, as chips ("مسلم 36") that run `open` with their
  // hadith id, and "متفق عليه" when al-Bukhari and Muslim both have it. The first few places
  // get a chip; the page of the hadith lists them all.
  void setParallels(std::vector<HadithParallel> parallels, std::function<void(std::int64_t)> open);
  static constexpr std::size_t kMaxParallelChips = 5;
  // "البخاري 6117", "مسلم 36", "رياض الصالحين 12", "أبو داود 4607".
  static std::string parallelLabel(const HadithParallel& parallel);
  // "الألباني: صحيح": the scholar and his verdict, as the card shows the lead one.
  static std::string verdictText(const HadithGrade& grade);
  // The verdicts the copy cites (all of them, where the card holds only the first); read when
  // the user copies.
  void setCitationGrades(std::function<std::vector<HadithGrade>()> grades) { citationGrades_ = std::move(grades); }
  // Fills `row`: "متفق عليه" when `agreedUpon`, then a chip per place (at most `maxChips`, the
  // rest counted in a "+N" pill) that runs `open` with the place's hadith id.
  static void appendParallelChips(ChipWrap& row, const std::vector<HadithParallel>& parallels, bool agreedUpon,
                                  std::size_t maxChips, const std::function<void(std::int64_t)>& open);

  const HadithRecord& record() const { return record_; }

  // The rules, as plain functions.
  static std::string clipboardText(const HadithRecord& record);
  static double sanadFontSize(double fontSize);  // fontSize - 3, clamped into 14..28
  // The slug of a collection with a colour of its own ("bukhari", "abudawud"...), else "other".
  static const char* collectionClass(const std::string& slug);
  // The bookmarked state's icon (the icon theme has none filled), for the hadith page too.
  static Glib::RefPtr<Gdk::Pixbuf> filledBookmarkIcon(int size, std::uint32_t argb);

  // What the card shows now (for tests and callers that need to look inside).
  bool sanadShown() const;
  bool isnadButtonShown() const;
  bool badgesShown() const;
  Gtk::Label& referenceLabel() { return reference_; }
  Gtk::Box& referenceChip() { return refChip_; }
  Gtk::Label& bookTitleLabel() { return bookTitle_; }
  // The lead verdict ("الألباني: صحيح"); hidden for a hadith no scholar graded.
  Gtk::Label& verdictLabel() { return verdict_; }
  bool verdictShown() const { return verdictBox_.get_visible(); }
  Gtk::Label& sanadLabel() { return sanad_; }
  Gtk::Label& matnLabel() { return matn_; }
  Gtk::Button& isnadButton() { return isnadButton_; }
  Gtk::Button& copyButton() { return copyButton_; }
  Gtk::Button& bookmarkButton() { return bookmarkButton_; }
  ChipWrap& badgeRow() { return badges_; }
  ChipWrap& placesRow() { return places_; }
  bool placesShown() const;
  bool agreedUponShown() const { return agreedUpon_; }

  // Copies the hadith with its reference and shows the 2-second snack-bar (the copy button).
  void copyToClipboard();

 private:
  void buildBadges();
  void applyMatn(double fontSize, const AppTheme& theme);

  HadithRecord record_;
  AppSettings& settings_;
  std::string query_;
  std::optional<bool> showSanad_;
  std::function<void()> onOpenIsnad_;

  Gtk::Box card_;
  Gtk::Box header_;
  Gtk::Box refChip_;
  Gtk::Label reference_;
  Gtk::Box verdictBox_;
  Gtk::Label verdict_;
  std::function<std::vector<HadithGrade>()> citationGrades_;
  Gtk::Box actions_;
  Gtk::Button isnadButton_;
  Gtk::Button copyButton_;
  Gtk::Button bookmarkButton_;
  Gtk::Image isnadIcon_;
  Gtk::Image copyIcon_;
  Gtk::Image bookmarkIcon_;
  Gtk::Label bookTitle_;
  Gtk::Box sanadBox_;
  ParagraphLabel sanad_;
  ParagraphLabel matn_;
  ChipWrap badges_;
  ChipWrap places_;
  bool agreedUpon_ = false;
  std::vector<std::string> stemKeys_;
  SettingsWatch watch_;
};

}  // namespace nurvel::ui
