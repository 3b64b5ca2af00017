#pragma once
// The page of one hadith (opened by a tap on any hadith card, and by the source button of a
// Riyad al-Salihin hadith): reference, book, sanad and matn in large type, and the ways on
// from it: its isnad tree, its companion, its source in a sahih collection, the lexicons.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/accelgroup.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include "data/hadith_finder.h"
#include "data/models.h"
#include "ui/app_context.h"
#include "ui/navigator.h"
#include "ui/widgets/centered_column.h"
#include "ui/widgets/chips.h"
#include "ui/widgets/font_controls.h"

namespace nurvel {
class NurvelDatabase;
class AppSettings;
}  // namespace nurvel

namespace nurvel::ui {

inline constexpr const char* kDetailCopiedText = "تم نسخ الحديث مع مصدره";
inline constexpr const char* kDetailCopyTooltip = "نسخ الحديث مع التخريج";
inline constexpr const char* kDetailSanadHeading = "السند:";
inline constexpr const char* kDetailTreeLabel = "عرض شجرة السند";
inline constexpr const char* kDetailDictionaryLabel = "البحث في المعجم";
inline constexpr const char* kDetailPreviousLabel = "الحديث السابق";
inline constexpr const char* kDetailNextLabel = "الحديث التالي";
inline constexpr const char* kDetailCopyMenuTooltip = "خيارات النسخ";
inline constexpr const char* kDetailCopyPlainItem = "نسخ النص مع التخريج";
inline constexpr const char* kDetailCopySanadItem = "نسخ مع السند كاملاً";
inline constexpr const char* kDetailParallelsHeading = "وأخرجه:";
inline constexpr const char* kDetailVerdictsHeading = "أحكام العلماء:";

// Everything the page looks up and decides on each build; no display needed.
struct HadithDetailModel {
  bool bookmarked = false;
  std::optional<NarratorRecord> companion;
  std::optional<HadithRecord> linked;
  bool treeAvailable = false;
  // The neighbours in the collection's reading order (absent at either end).
  std::optional<HadithRecord> previous;
  std::optional<HadithRecord> next;
  // The other places of the same report, and whether al-Bukhari and Muslim both have it.
  std::vector<HadithParallel> parallels;
  bool agreedUpon = false;
  // The named verdicts, the card's one first (read only for a hadith that has one).
  std::vector<HadithGrade> grades;
  // The compiler's own words after the report (al-Tirmidhi's), shown under the matn.
  std::optional<HadithComment> comment;

  static HadithDetailModel load(NurvelDatabase& db, const AppSettings& settings, const HadithRecord& record);

  // Button labels; absent when the button is not shown.
  std::optional<std::string> treeButtonLabel() const;
  std::optional<std::string> companionButtonLabel() const;
  std::optional<std::string> sourceButtonLabel() const;

  static std::string title(const HadithRecord& record);
  // The matn's rare words, as written (without diacritics): words of four letters or more
  // that occur in at most kRareWordMaxHadiths hadith texts, rarest first, at most `limit`.
  static constexpr std::int64_t kRareWordMaxHadiths = 25;
  static std::vector<std::string> rareWords(NurvelDatabase& db, const std::string& matn, std::size_t limit = 6);
  static std::optional<std::string> citationLine(const HadithRecord& record);
  // "تعليق الترمذي:" above his words.
  static std::string commentHeading(const HadithComment& comment);
  static double sanadFontSize(double fontSize);  // fontSize - 2, clamped into 15..30
};

class HadithDetailScreen : public Page {
 public:
  HadithDetailScreen(UiContext& ctx, HadithRecord record);

  // Looks everything up again and redraws the body and the bookmark action.
  void rebuild();

  // The app-bar actions.
  void copyToClipboard(bool withSanad = false);
  // "البحث في المعجم": the lookup page with the word selected in the matn, or, without a
  // selection, with the matn's rare words offered as chips.
  void openDictionary();
  void toggleBookmark();
  // Shows the hadith before (step < 0) or after (step > 0) this one in its collection, in this
  // same page; does nothing at either end. Ctrl+PageUp / Ctrl+PageDown.
  void step(int direction);

  const HadithRecord& record() const { return record_; }
  const HadithDetailModel& model() const { return model_; }
  Gtk::Button& copyButton() { return copyButton_; }
  Gtk::Button& bookmarkButton() { return bookmarkButton_; }
  Gtk::MenuButton& copyMenuButton() { return copyMenu_; }
  Gtk::Button& previousButton() { return previousButton_; }
  Gtk::Button& nextButton() { return nextButton_; }
  FontControlButtons& fontButtons() { return fontButtons_; }
  // Present only while shown.
  Gtk::Button* treeButton() const { return treeButton_; }
  Gtk::Button* companionButton() const { return companionButton_; }
  Gtk::Button* sourceButton() const { return sourceButton_; }
  Gtk::Button* dictionaryButton() const { return dictionaryButton_; }
  Gtk::Label* sanadLabel() const { return sanadLabel_; }
  Gtk::Label* matnLabel() const { return matnLabel_; }
  // Present only while the hadith has the compiler's own words.
  Gtk::Label* commentLabel() const { return commentLabel_; }
  Gtk::Label* citationLabel() const { return citationLabel_; }
  Gtk::Label* babLabel() const { return babLabel_; }
  Gtk::Label* referenceLabel() const { return referenceLabel_; }
  // The "وأخرجه" chips, present when the report stands elsewhere too.
  ChipWrap* parallelsRow() const { return parallelsRow_; }
  // One row per named verdict ("الألباني: صحيح"), in the stored order; empty when none.
  const std::vector<Gtk::Widget*>& verdictRows() const { return verdictRows_; }
  Gtk::Box& content() { return content_; }

 protected:
  void onSettingsChanged() override { rebuild(); }

 private:
  Gtk::Button* addButton(const std::string& label, const char* icon, bool filled);
  void setupStepButton(Gtk::Button& button, const char* icon, const char* tooltip, guint key, int direction);
  void moveAccelerators(Gtk::Widget* previousToplevel);
  void rememberOpened();

  HadithRecord record_;
  HadithDetailModel model_;
  FontControlButtons fontButtons_;
  Gtk::Button copyButton_;
  Gtk::Image copyIcon_;
  Gtk::Button bookmarkButton_;
  Gtk::Image bookmarkIcon_;
  Gtk::MenuButton copyMenu_;
  Gtk::Menu copyMenuItems_;
  Gtk::Button previousButton_;
  Gtk::Button nextButton_;
  Glib::RefPtr<Gtk::AccelGroup> accelerators_;
  Gtk::ScrolledWindow scroller_;
  CenteredColumn column_;
  Gtk::Box content_;
  ChipWrap* buttonRow_ = nullptr;
  Gtk::Button* treeButton_ = nullptr;
  Gtk::Button* companionButton_ = nullptr;
  Gtk::Button* sourceButton_ = nullptr;
  Gtk::Button* dictionaryButton_ = nullptr;
  Gtk::Label* sanadLabel_ = nullptr;
  Gtk::Label* matnLabel_ = nullptr;
  Gtk::Label* commentLabel_ = nullptr;
  Gtk::Label* citationLabel_ = nullptr;
  Gtk::Label* babLabel_ = nullptr;
  Gtk::Label* referenceLabel_ = nullptr;
  ChipWrap* parallelsRow_ = nullptr;
  std::vector<Gtk::Widget*> verdictRows_;
};

std::unique_ptr<Page> makeHadithDetailScreen(UiContext& ctx, const HadithRecord& record);

}  // namespace nurvel::ui
