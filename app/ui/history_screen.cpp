/*
 * Builds the page from the reading history kept in the settings store's preferences: a heading and
 * a wrap of search chips when there are recent searches, then a heading and hadith cards when
 * there are recent hadiths. The page throws away and rebuilds everything on construction, each
 * time it is mapped, and after the clear button. Chip clicks go back to the shell through the
 * `onSearch` callback. The clear button is disabled while both parts are empty.
 */
#include "ui/history_screen.h"

#include <algorithm>
#include <unordered_map>

#include <gtkmm/image.h>

#include "core/app_settings.h"
#include "core/preferences_store.h"
#include "core/reading_history.h"
#include "data/nurvel_db.h"
#include "ui/widgets/hadith_card.h"

namespace nurvel::ui {
namespace {

// Managed, so whichever list it is packed into owns and frees it.
Gtk::Label* heading(const char* text) {
  auto* l = Gtk::make_managed<Gtk::Label>(text);
  l->get_style_context()->add_class("history-heading");
  l->set_xalign(0);
  l->set_margin_top(6);
  return l;
}

}  // namespace

HistoryScreen::HistoryScreen(UiContext& ctx, std::function<void(const std::string&)> onSearch)
    : Page(ctx, kTitle), onSearch_(std::move(onSearch)), body_(kEmptyText) {
  get_style_context()->add_class("history-screen");
  auto* icon = Gtk::make_managed<Gtk::Image>();
  icon->set_from_icon_name("edit-clear-all-symbolic", Gtk::ICON_SIZE_BUTTON);
  icon->set_pixel_size(20);
  clear_.add(*icon);
  clear_.set_relief(Gtk::RELIEF_NONE);
  clear_.set_valign(Gtk::ALIGN_CENTER);
  clear_.set_tooltip_text(kClearTooltip);
  clear_.get_accessible()->set_name(kClearTooltip);
  clear_.get_style_context()->add_class("icon-button");
  clear_.signal_clicked().connect([this] { clearHistory(); });
  addAction(clear_);
  clear_.show_all();

  trackScroll(body_.scroller());
  body().pack_start(body_, Gtk::PACK_EXPAND_WIDGET);
  rebuild();
}

void HistoryScreen::on_map() {
  // Coming back from a hadith opened here puts that hadith first.
  rebuild();
  Page::on_map();
}

void HistoryScreen::rebuild() {
  Gtk::Box& list = body_.list();
  // Deleting the managed children also frees the old chips, so their pointers are dropped from
  // searchChips_ before any new ones are added.
  for (Gtk::Widget* c : list.get_children()) delete c;
  searchChips_.clear();
  const ReadingHistory history(ctx().settings.prefs());

  if (!history.recentSearches().empty()) {
    list.pack_start(*heading(kSearchesHeading), Gtk::PACK_SHRINK);
    auto* chips = Gtk::make_managed<ChipWrap>(8);
    for (const std::string& text : history.recentSearches()) {
      auto* chip = Gtk::make_managed<Chip>(Chip::Kind::action, text, "edit-find-symbolic");
      // The text is captured by value, so the chip still runs its own search after the history
      // changes; an empty callback makes the click do nothing.
      chip->signal_clicked().connect([this, text] {
        if (onSearch_) onSearch_(text);
      });
      chips->append(*chip);
      searchChips_.push_back(chip);
    }
    list.pack_start(*chips, Gtk::PACK_SHRINK);
  }

  // The query returns them in collection order; the page shows them in the order opened.
  std::vector<HadithRecord> hadiths = ctx().db.getHadithsByIds(history.recentHadithIds());
  // Position of each id in the history. For recent ids [42, 7, 19] the rank is 42→0, 7→1, 19→2,
  // and a query result of 7, 19, 42 sorts to 42, 7, 19.
  std::unordered_map<std::int64_t, std::size_t> rank;
  for (std::size_t i = 0; i < history.recentHadithIds().size(); ++i) rank[history.recentHadithIds()[i]] = i;
  std::sort(hadiths.begin(), hadiths.end(),
            [&](const HadithRecord& a, const HadithRecord& b) { return rank[a.id] < rank[b.id]; });
  if (!hadiths.empty()) {
    list.pack_start(*heading(kHadithsHeading), Gtk::PACK_SHRINK);
    for (const HadithRecord& h : hadiths) list.pack_start(*HadithCard::makeManaged(ctx(), h, ""), Gtk::PACK_SHRINK);
  }
  list.show_all();
  // The empty text shows, and clearing is disabled, only when there are neither searches nor
  // hadiths to show.
  const bool empty = hadiths.empty() && history.recentSearches().empty();
  body_.setEmpty(empty);
  clear_.set_sensitive(!empty);
}

void HistoryScreen::clearHistory() {
  try {
    ReadingHistory(ctx().settings.prefs()).clear();
  } catch (const PreferencesWriteError& e) {
    showSnack(e.what());
  }
  rebuild();
}

std::vector<HadithCard*> HistoryScreen::cards() const {
  std::vector<HadithCard*> out;
  for (Gtk::Widget* c : const_cast<Gtk::Box&>(body_.list()).get_children()) {
    if (auto* card = dynamic_cast<HadithCard*>(c)) out.push_back(card);
  }
  return out;
}

}  // namespace nurvel::ui
