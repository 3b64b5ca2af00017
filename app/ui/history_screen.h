#pragma once
// The page of what the reader opened and looked for lately (opened from the shell's history
// button): the recent searches as chips that run the search again, and the recently opened
// hadiths as cards, newest first; the app bar's clear button empties both.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtkmm/button.h>

#include "ui/navigator.h"
#include "ui/widgets/chips.h"
#include "ui/widgets/list_page_body.h"

namespace nurvel::ui {

class HadithCard;

class HistoryScreen : public Page {
 public:
  static constexpr const char* kTitle = "السجل";
  static constexpr const char* kSearchesHeading = "عمليات البحث الأخيرة";
  static constexpr const char* kHadithsHeading = "الأحاديث المفتوحة مؤخراً";
  static constexpr const char* kEmptyText = "لا يوجد في السجل شيء بعد: تظهر هنا الأحاديث التي تفتحها وعمليات البحث.";
  static constexpr const char* kClearTooltip = "مسح السجل";

  // `onSearch` runs a search again (the shell shows its search section with the text).
  HistoryScreen(UiContext& ctx, std::function<void(const std::string&)> onSearch);

  // Reads the history again and rebuilds the page (also whenever the page comes into view).
  void rebuild();
  void clearHistory();

  std::vector<HadithCard*> cards() const;
  const std::vector<Chip*>& searchChips() const { return searchChips_; }
  Gtk::Button& clearButton() { return clear_; }
  bool showsEmptyText() const { return body_.showsEmptyText(); }

 protected:
  void on_map() override;

 private:
  std::function<void(const std::string&)> onSearch_;
  Gtk::Button clear_;
  ListPageBody body_;
  std::vector<Chip*> searchChips_;
};

}  // namespace nurvel::ui
