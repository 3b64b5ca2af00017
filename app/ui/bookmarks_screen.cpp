#include "ui/bookmarks_screen.h"

#include "core/app_settings.h"
#include "data/nurvel_db.h"
#include "ui/widgets/hadith_card.h"

namespace nurvel::ui {

BookmarksScreen::BookmarksScreen(UiContext& ctx) : Page(ctx, kTitle), body_(kEmptyText) {
  get_style_context()->add_class("bookmarks-screen");
  trackScroll(body_.scroller());
  body().pack_start(body_, Gtk::PACK_EXPAND_WIDGET);
  rebuild();
}

void BookmarksScreen::onSettingsChanged() {
  // The cards follow font, theme and show-sanad changes themselves; the list only changes
  // when the set of bookmarks does.
  if (built_ && ctx().settings.bookmarkedHadithIds() == shownIds_) return;
  rebuild();
}

void BookmarksScreen::rebuild() {
  shownIds_ = ctx().settings.bookmarkedHadithIds();
  built_ = true;
  // Deleting a managed child takes it out of the list as well.
  for (Gtk::Widget* c : body_.list().get_children()) delete c;
  const std::vector<HadithRecord> hadiths = ctx().db.getHadithsByIds(shownIds_);
  for (const HadithRecord& h : hadiths) {
    auto* card = HadithCard::makeManaged(ctx(), h, "");
    body_.list().pack_start(*card, Gtk::PACK_SHRINK);
    card->show();
  }
  body_.setEmpty(hadiths.empty());
}

std::vector<HadithCard*> BookmarksScreen::cards() const {
  std::vector<HadithCard*> out;
  for (Gtk::Widget* c : const_cast<Gtk::Box&>(body_.list()).get_children()) {
    if (auto* card = dynamic_cast<HadithCard*>(c)) out.push_back(card);
  }
  return out;
}

}  // namespace nurvel::ui
