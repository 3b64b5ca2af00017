#include "ui/bookmarks_screen.h"

#include "core/app_settings.h"
#include "data/nurvel_db.h"
#include "ui/widgets/hadith_card.h"

namespace nurvel::ui {

BookmarksScreen::BookmarksScreen(UiContext& ctx)
    : Page(ctx, kTitle), column_(780), list_(Gtk::ORIENTATION_VERTICAL, 12) {
  get_style_context()->add_class("bookmarks-screen");
  list_.set_margin_top(16);
  list_.set_margin_bottom(24);
  list_.set_margin_start(16);
  list_.set_margin_end(16);
  column_.add(list_);
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.add(column_);
  scroller_.set_vexpand(true);
  trackScroll(scroller_);

  empty_.set_text(kEmptyText);
  empty_.get_style_context()->add_class("empty-text");
  empty_.set_line_wrap(true);
  empty_.set_justify(Gtk::JUSTIFY_CENTER);
  empty_.set_halign(Gtk::ALIGN_CENTER);
  empty_.set_valign(Gtk::ALIGN_CENTER);
  empty_.set_vexpand(true);
  empty_.set_margin_start(24);
  empty_.set_margin_end(24);

  body().pack_start(scroller_, Gtk::PACK_EXPAND_WIDGET);
  body().pack_start(empty_, Gtk::PACK_EXPAND_WIDGET);
  scroller_.show_all();
  scroller_.set_no_show_all(true);
  empty_.set_no_show_all(true);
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
  for (Gtk::Widget* c : list_.get_children()) delete c;
  const std::vector<HadithRecord> hadiths = ctx().db.getHadithsByIds(shownIds_);
  for (const HadithRecord& h : hadiths) {
    auto* card = HadithCard::makeManaged(ctx(), h, "");
    list_.pack_start(*card, Gtk::PACK_SHRINK);
    card->show();
  }
  const bool empty = hadiths.empty();
  scroller_.set_visible(!empty);
  empty_.set_visible(empty);
}

std::vector<HadithCard*> BookmarksScreen::cards() const {
  std::vector<HadithCard*> out;
  for (Gtk::Widget* c : const_cast<Gtk::Box&>(list_).get_children()) {
    if (auto* card = dynamic_cast<HadithCard*>(c)) out.push_back(card);
  }
  return out;
}

}  // namespace nurvel::ui
