#pragma once
// The page of one hadith (opened by a tap on any hadith card, and by the source button of a
// Riyad al-Salihin hadith): reference, book, sanad and matn in large type, and the ways on
// from it: its isnad tree, its companion, its source in a sahih collection, the lexicons.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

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

// Everything the page looks up and decides on each build; no display needed.
struct HadithDetailModel {
  bool bookmarked = false;
  std::optional<NarratorRecord> companion;
  std::optional<HadithRecord> linked;
  bool treeAvailable = false;

  static HadithDetailModel load(NurvelDatabase& db, const AppSettings& settings, const HadithRecord& record);

  // Button labels; absent when the button is not shown.
  std::optional<std::string> treeButtonLabel() const;
  std::optional<std::string> companionButtonLabel() const;
  std::optional<std::string> sourceButtonLabel() const;

  static std::string title(const HadithRecord& record);
  static std::optional<std::string> citationLine(const HadithRecord& record);
  static double sanadFontSize(double fontSize);  // fontSize - 2, clamped into 15..30
};

class HadithDetailScreen : public Page {
 public:
  HadithDetailScreen(UiContext& ctx, HadithRecord record);

  // Looks everything up again and redraws the body and the bookmark action.
  void rebuild();

  // The app-bar actions.
  void copyToClipboard();
  void toggleBookmark();

  const HadithRecord& record() const { return record_; }
  const HadithDetailModel& model() const { return model_; }
  Gtk::Button& copyButton() { return copyButton_; }
  Gtk::Button& bookmarkButton() { return bookmarkButton_; }
  FontControlButtons& fontButtons() { return fontButtons_; }
  // Present only while shown.
  Gtk::Button* treeButton() const { return treeButton_; }
  Gtk::Button* companionButton() const { return companionButton_; }
  Gtk::Button* sourceButton() const { return sourceButton_; }
  Gtk::Button* dictionaryButton() const { return dictionaryButton_; }
  Gtk::Label* sanadLabel() const { return sanadLabel_; }
  Gtk::Label* matnLabel() const { return matnLabel_; }
  Gtk::Label* citationLabel() const { return citationLabel_; }
  Gtk::Box& content() { return content_; }

 protected:
  void onSettingsChanged() override { rebuild(); }

 private:
  Gtk::Button* addButton(const std::string& label, const char* icon, bool filled);

  HadithRecord record_;
  HadithDetailModel model_;
  FontControlButtons fontButtons_;
  Gtk::Button copyButton_;
  Gtk::Image copyIcon_;
  Gtk::Button bookmarkButton_;
  Gtk::Image bookmarkIcon_;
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
  Gtk::Label* citationLabel_ = nullptr;
};

std::unique_ptr<Page> makeHadithDetailScreen(UiContext& ctx, const HadithRecord& record);

}  // namespace nurvel::ui
