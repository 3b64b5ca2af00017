#pragma once
// The page of bookmarked hadiths, opened from the shell's bookmarks button. It lists the
// bookmarks in collection and reading order (not in the order they were added) and follows
// the settings store: a bookmark removed anywhere leaves the list at once.
#include <cstdint>
#include <vector>

#include "ui/navigator.h"
#include "ui/widgets/list_page_body.h"

namespace nurvel::ui {

class HadithCard;

class BookmarksScreen : public Page {
 public:
  static constexpr const char* kTitle = "الأحاديث المحفوظة";
  static constexpr const char* kEmptyText = "لا توجد أحاديث محفوظة بعد. اضغط على أيقونة الحفظ في أي حديث.";

  explicit BookmarksScreen(UiContext& ctx);

  // Runs the query again and rebuilds the list (also run on every settings notice).
  void rebuild();

  std::vector<HadithCard*> cards() const;
  bool showsEmptyText() const { return body_.showsEmptyText(); }

 protected:
  void onSettingsChanged() override;

 private:
  ListPageBody body_;
  std::vector<std::int64_t> shownIds_;
  bool built_ = false;
};

}  // namespace nurvel::ui
