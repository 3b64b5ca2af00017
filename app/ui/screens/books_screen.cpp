/*
 * Builds the three hadith-browsing screens: a list of collections, a filtered index of one
 * collection's books, and a paged reader of one book's hadiths. A tap on a collection card pushes
 * a BookIndexScreen through the context's navigator, and a tap on a book card pushes a
 * BookHadithsScreen. Each of those closures copies the records it needs and keeps only a pointer
 * to the UiContext. The index builds all its cards once and then only hides or shows them. The
 * reader gives a card builder and a height estimator to a LazyCardList, grows the list one page at
 * a time from a BookReaderModel, and keeps the hadith at the top of the view in place when the
 * reading size changes.
 */
#include "ui/screens/books_screen.h"

#include <algorithm>

#include <glibmm/main.h>

#include "data/nurvel_db.h"
#include "ui/widgets/accessible.h"
#include "ui/widgets/chips.h"
#include "ui/widgets/hadith_card.h"

namespace nurvel::ui {
namespace {

// Passed to every CenteredColumn built in this file, so the lists of all three screens share one
// column width.
constexpr int kColumnWidth = 780;

// The bab heading to show above hadith `i`: its bab when the hadith before it stood under
// another one (or under none). A hadith without a bab shows no heading.
std::optional<std::string> opensBab(const std::vector<HadithRecord>& hadiths, std::size_t i) {
  const auto& bab = hadiths[i].babAr;
  if (!bab || bab->empty()) return std::nullopt;
  // std::optional equality is true when both hold the same text. For babs A, A, B, none, B, the
  // headings fall on items 0, 2 and 4; item 4 gets one because its predecessor has no bab.
  if (i > 0 && hadiths[i - 1].babAr == bab) return std::nullopt;
  return bab;
}

// Start-aligned, wrapping label with one CSS class; WRAP_WORD_CHAR breaks inside a word only when
// that word alone is wider than the line.
Gtk::Label* makeLabel(const std::string& text, const char* cssClass) {
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  label->get_style_context()->add_class(cssClass);
  label->set_xalign(0);
  label->set_line_wrap(true);
  label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  return label;
}

Gtk::Image* makeChevron() {
  // "go-next" is mirrored by the toolkit in right-to-left layout, so it points onward (left).
  auto* chevron = Gtk::make_managed<Gtk::Image>();
  chevron->set_from_icon_name("go-next-symbolic", Gtk::ICON_SIZE_BUTTON);
  chevron->set_pixel_size(18);
  chevron->set_valign(Gtk::ALIGN_CENTER);
  return chevron;
}

// A card that is one big button: the whole surface is the tap target.
Gtk::Button* makeTapCard(Gtk::Widget& content, const char* kind) {
  auto* button = Gtk::make_managed<Gtk::Button>();
  // With no relief, the look is left to the tap-card class and the kind class; focus_on_click
  // false keeps a tap from taking keyboard focus from the widget that had it.
  button->set_relief(Gtk::RELIEF_NONE);
  button->set_focus_on_click(false);
  button->get_style_context()->add_class("tap-card");
  button->get_style_context()->add_class(kind);
  button->add(content);
  return button;
}

void setMargins(Gtk::Widget& w, int top, int bottom, int side) {
  w.set_margin_top(top);
  w.set_margin_bottom(bottom);
  w.set_margin_start(side);
  w.set_margin_end(side);
}

}  // namespace

// --- InfoPill ---------------------------------------------------------------------------------

InfoPill::InfoPill(const std::string& text) : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0), label_(text) {
  // Start-aligned and shrink-packed, so the pill is as wide as its text rather than as wide as the
  // row.
  get_style_context()->add_class("info-pill");
  set_halign(Gtk::ALIGN_START);
  set_valign(Gtk::ALIGN_CENTER);
  pack_start(label_, Gtk::PACK_SHRINK);
  show_all();
}

// --- BooksScreen ------------------------------------------------------------------------------

BooksScreen::BooksScreen(UiContext& ctx)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), ctx_(ctx), column_(kColumnWidth), list_(Gtk::ORIENTATION_VERTICAL, 12) {
  get_style_context()->add_class("books-screen");
  setMargins(list_, 16, 24, 16);
  column_.add(list_);
  // Horizontal scrolling is off, so wide content wraps inside the column instead of scrolling
  // sideways.
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.add(column_);
  pack_start(scroller_, Gtk::PACK_EXPAND_WIDGET);
  // rebuild runs before show_all here; on later calls, rebuild's own per-card show_all makes the
  // new cards appear on a screen that is already shown.
  rebuild();
  show_all();
}

void BooksScreen::rebuild() {
  // Deletes the previous cards first, so a second call replaces the list instead of adding a
  // second copy.
  for (Gtk::Widget* c : list_.get_children()) delete c;
  for (const CollectionInfo& collection : ctx_.db.getCollections()) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 16);

    auto* iconBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    iconBox->get_style_context()->add_class("collection-icon-box");
    // Adds a per-collection class that HadithCard::collectionClass picks from the slug.
    iconBox->get_style_context()->add_class(HadithCard::collectionClass(collection.slug));
    iconBox->set_size_request(52, 52);
    iconBox->set_valign(Gtk::ALIGN_CENTER);
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name("accessories-dictionary-symbolic", Gtk::ICON_SIZE_BUTTON);
    icon->set_pixel_size(28);
    icon->get_style_context()->add_class("accent-icon");
    icon->set_halign(Gtk::ALIGN_CENTER);
    icon->set_valign(Gtk::ALIGN_CENTER);
    iconBox->pack_start(*icon, Gtk::PACK_EXPAND_WIDGET);
    row->pack_start(*iconBox, Gtk::PACK_SHRINK);

    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    texts->pack_start(*makeLabel(collection.titleAr, "collection-title"), Gtk::PACK_SHRINK);
    texts->pack_start(*makeLabel(collectionAuthorLine(collection), "collection-author"), Gtk::PACK_SHRINK);
    auto* pills = Gtk::make_managed<ChipWrap>(8);
    pills->set_margin_top(6);
    for (const std::string& text : collectionPillTexts(collection)) pills->append(*Gtk::make_managed<InfoPill>(text));
    texts->pack_start(*pills, Gtk::PACK_SHRINK);
    row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    row->pack_start(*makeChevron(), Gtk::PACK_SHRINK);

    auto* card = makeTapCard(*row, "collection-card");
    // The closure holds a pointer to the context and a copy of the collection, not this screen, so
    // it keeps working after rebuild replaces the cards; the UiContext must outlive the card.
    UiContext* c = &ctx_;
    card->signal_clicked().connect(
        [c, collection]() { c->nav.push(std::make_unique<BookIndexScreen>(*c, collection)); });
    list_.pack_start(*card, Gtk::PACK_SHRINK);
    card->show_all();
  }
}

std::vector<Gtk::Button*> BooksScreen::cards() const {
  std::vector<Gtk::Button*> out;
  // The static_cast relies on rebuild packing nothing but tap-card buttons into list_; the
  // const_cast lets a const method return mutable button pointers.
  for (Gtk::Widget* w : const_cast<Gtk::Box&>(list_).get_children()) out.push_back(static_cast<Gtk::Button*>(w));
  return out;
}

// --- BookIndexScreen --------------------------------------------------------------------------

BookIndexScreen::BookIndexScreen(UiContext& ctx, CollectionInfo collection)
    : Page(ctx, bookIndexTitle(collection)),
      collection_(std::move(collection)),
      books_(ctx.db.getBooks(collection_.id)),
      filterColumn_(kColumnWidth),
      column_(kColumnWidth),
      list_(Gtk::ORIENTATION_VERTICAL, 8) {
  // Members are built in declaration order, so collection_ already holds the moved collection when
  // books_ asks the database for its books; the Page base read the title from the parameter before
  // the move.
  get_style_context()->add_class("book-index-screen");

  filter_.set_placeholder_text(kBookFilterHint);
  filter_.set_direction(Gtk::TEXT_DIR_RTL);
  filter_.set_icon_from_icon_name("view-list-symbolic", Gtk::ENTRY_ICON_PRIMARY);
  filter_.get_style_context()->add_class("book-filter-field");
  // No pause: the books are in memory and the filter is cheap.
  filter_.signal_changed().connect([this]() { applyFilter(); });
  setMargins(filter_, 12, 8, 16);
  filterColumn_.add(filter_);
  body().pack_start(filterColumn_, Gtk::PACK_SHRINK);

  // One card per book, built once; filtering only shows and hides them.
  UiContext* c = &ctx;
  for (const BookInfo& book : books_.books()) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 14);
    auto* badge = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    badge->get_style_context()->add_class("book-number-badge");
    badge->set_valign(Gtk::ALIGN_CENTER);
    auto* number = Gtk::make_managed<Gtk::Label>(std::to_string(book.bookNumber));
    // Centred by the badge's own height (CSS min-height); no vexpand, which would spread up
    // to the list and make every card share the free height of the page.
    badge->set_size_request(40, 40);
    badge->pack_start(*number, Gtk::PACK_EXPAND_WIDGET);
    row->pack_start(*badge, Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    texts->set_valign(Gtk::ALIGN_CENTER);
    texts->pack_start(*makeLabel(book.titleAr, "book-title"), Gtk::PACK_SHRINK);
    texts->pack_start(*makeLabel(bookCountLine(book), "book-count"), Gtk::PACK_SHRINK);
    row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    row->pack_start(*makeChevron(), Gtk::PACK_SHRINK);
    auto* card = makeTapCard(*row, "book-card");
    // The closure copies collection_ and the book, so the pushed reader has its own records even
    // after this index page is closed.
    card->signal_clicked().connect([c, collection = collection_, book]() {
      c->nav.push(std::make_unique<BookHadithsScreen>(*c, collection, book));
    });
    list_.pack_start(*card, Gtk::PACK_SHRINK);
    card->show_all();
    // show_all first makes the card's contents visible; no_show_all then stops later show_all
    // calls on the body from overriding the visibility that applyFilter sets.
    card->set_no_show_all(true);
    // cards_[i] belongs to books_.books()[i]; applyFilter and shownTitles both depend on this
    // parallel order.
    cards_.push_back(card);
  }
  setMargins(list_, 8, 24, 16);
  column_.add(list_);
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.add(column_);
  scroller_.set_vexpand(true);
  trackScroll(scroller_);
  body().pack_start(scroller_, Gtk::PACK_EXPAND_WIDGET);
  body().show_all();
  // Runs once with the field's initial text, so the first frame already reflects what matching()
  // returns for that text.
  applyFilter();
}

void BookIndexScreen::applyFilter() {
  // Every card starts hidden and only the indexes that matching() returns are shown; those indexes
  // must be below cards_.size(). Example: {0, 3} out of five books shows cards 0 and 3 and hides
  // 1, 2 and 4.
  std::vector<bool> shown(cards_.size(), false);
  for (std::size_t i : books_.matching(filter_.get_text().raw())) shown[i] = true;
  for (std::size_t i = 0; i < cards_.size(); ++i) cards_[i]->set_visible(shown[i]);
}

std::vector<Gtk::Button*> BookIndexScreen::shownCards() const {
  std::vector<Gtk::Button*> out;
  for (Gtk::Button* card : cards_) {
    if (card->get_visible()) out.push_back(card);
  }
  return out;
}

std::vector<std::string> BookIndexScreen::shownTitles() const {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < cards_.size(); ++i) {
    // Uses the same index into books_ that the card was built from.
    if (cards_[i]->get_visible()) out.push_back(books_.books()[i].titleAr);
  }
  return out;
}

// --- BookHadithsScreen ------------------------------------------------------------------------

BookHadithsScreen::BookHadithsScreen(UiContext& ctx, CollectionInfo collection, BookInfo book)
    : Page(ctx, book.titleAr),
      collection_(std::move(collection)),
      book_(std::move(book)),
      model_([&db = ctx.db, id = book_.id](std::int64_t offset) { return db.getHadithsByBook(id, offset); },
             book_.hadithCount, collection_.hasFullIsnad),
      fontButtons_(ctx.settings),
      column_(kColumnWidth),
      content_(Gtk::ORIENTATION_VERTICAL, 12),
      list_(12) {
  // Declaration order matters here: collection_ and book_ come before model_, so book_.id and
  // collection_.hasFullIsnad are read from the moved-in copies. The loader captures the database
  // by reference and the id by value, and fetches at the offset it is given.
  get_style_context()->add_class("book-hadiths-screen");

  // Built and added as a page action only when the model offers it; otherwise the button stays
  // unused and sanadToggle() returns null.
  if (model_.sanadToggleOffered()) {
    sanadIcon_.set_pixel_size(20);
    sanadToggle_.add(sanadIcon_);
    sanadToggle_.set_relief(Gtk::RELIEF_NONE);
    sanadToggle_.set_focus_on_click(false);
    sanadToggle_.set_valign(Gtk::ALIGN_CENTER);
    sanadToggle_.get_style_context()->add_class("icon-button");
    sanadToggle_.get_style_context()->add_class("sanad-toggle");
    sanadToggle_.signal_clicked().connect([this]() { toggleSanad(); });
    addAction(sanadToggle_);
    sanadToggle_.show_all();
  }
  addAction(fontButtons_);
  fontButtons_.show_all();

  loadMore_.get_style_context()->add_class("outlined-button");
  loadMore_.set_halign(Gtk::ALIGN_CENTER);
  loadMore_.set_focus_on_click(false);
  loadMore_.signal_clicked().connect([this]() { loadMore(); });

  content_.pack_start(list_, Gtk::PACK_SHRINK);
  content_.pack_start(loadMore_, Gtk::PACK_SHRINK);
  setMargins(content_, 16, 24, 16);
  column_.add(content_);
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.add(column_);
  scroller_.set_vexpand(true);
  trackScroll(scroller_);
  list_.attachScroller(scroller_);
  body().pack_start(scroller_, Gtk::PACK_EXPAND_WIDGET);
  scroller_.show_all();
  // Set after scroller_.show_all, so the load button's visibility is left to updateControls, which
  // shows it only while the model has more to load.
  loadMore_.set_no_show_all(true);
  // Runs before the first loadMore, so the first page is appended to a list that already has this
  // screen's builder and height estimator.
  resetCards();
  loadMore();

  // Without this, the default value of 0 would make the first check report a size change.
  fontSizeSeen_ = ctx.settings.fontSize();
  // Scrolling records the anchor; each new allocation of the list re-pins it while a size change
  // is recent.
  scroller_.get_vadjustment()->signal_value_changed().connect([this]() { rememberTopItem(); });
  list_.signal_size_allocate().connect([this](Gtk::Allocation&) {
    if (fontSizeChanged() || restoring_.connected()) restoreTopItem();
  });
}

// Reports each change once: the first caller to see a new size stores it and starts the hold
// window, and later calls return false until the size changes again.
bool BookHadithsScreen::fontSizeChanged() {
  const double size = ctx().settings.fontSize();
  if (size == fontSizeSeen_) return false;
  fontSizeSeen_ = size;
  // The cards rebuild on the settings notice and the list is laid out again more than once
  // (cards built late, images, the app bar); the position is held for all of that, then the
  // reader's own scrolling counts again.
  restoring_.disconnect();
  // The timeout returns false, so its source is removed after 400 ms and restoring_ then reports
  // not connected; until then, connected() marks the hold window. Disconnecting first restarts the
  // 400 ms on a second change.
  restoring_ = Glib::signal_timeout().connect([]() { return false; }, 400);
  return true;
}

void BookHadithsScreen::rememberTopItem() {
  // During the hold window, scroll changes come from relayout rather than from the reader, so the
  // anchor from before the size change is kept.
  if (fontSizeChanged() || restoring_.connected()) return;
  const double top = scroller_.get_vadjustment()->get_value();
  for (std::size_t i = 0; i < list_.size(); ++i) {
    Gtk::Widget* w = list_.widgetAt(i);
    // Items not built yet have no widget and are skipped.
    if (!w) continue;
    const Gtk::Allocation a = w->get_allocation();
    // The anchor is the first item whose bottom edge lies below the scroll top. Example: with the
    // top at 1000 and an item at y 900 with height 400, the fraction is (1000 - 900) / 400 = 0.25.
    if (a.get_y() + a.get_height() > top) {
      anchorIndex_ = i;
      // A zero-height item gives a fraction of 0; the fraction is negative when the view starts
      // above the item, in the margin.
      anchorFraction_ = a.get_height() > 0 ? (top - a.get_y()) / a.get_height() : 0;
      return;
    }
  }
}

void BookHadithsScreen::restoreTopItem() {
  // Only one idle is pending at a time, so several allocations in a row share a single restore.
  if (restoreIdle_.connected()) return;
  // After the allocation has reached every card, before the frame is drawn.
  restoreIdle_ = Glib::signal_idle().connect(
      [this]() {
        Gtk::Widget* w = list_.widgetAt(anchorIndex_);
        // Every path returns false, so the idle runs once; a missing widget skips this restore.
        if (!w) return false;
        const Gtk::Allocation a = w->get_allocation();
        auto adj = scroller_.get_vadjustment();
        // Finds the same item at its new place. With a fraction of 0.25 and the item now at y 1200
        // with height 480, the target is 1200 + 0.25 × 480 = 1320. An anchor at the very top (item
        // 0, fraction 0 or less) goes to 0, which keeps the top margin in view.
        const double target = anchorIndex_ == 0 && anchorFraction_ <= 0 ? 0 : a.get_y() + anchorFraction_ * a.get_height();
        // upper minus page size is the largest valid scroll value; taking the max with lower keeps
        // the range valid when the content is shorter than the view.
        adj->set_value(std::clamp(target, adj->get_lower(), std::max(adj->get_lower(), adj->get_upper() - adj->get_page_size())));
        return false;
      },
      Glib::PRIORITY_HIGH_IDLE + 15);
}

void BookHadithsScreen::loadMore() {
  // Only the new page gets new cards; the ones above keep their state.
  list_.append(model_.loadMore());
  // Called after each page so the button's visibility and label follow the model.
  updateControls();
}

void BookHadithsScreen::toggleSanad() {
  model_.toggleSanad();
  // A card's sanad choice is fixed when it is made: every card of the page is made anew.
  resetCards();
  // After the reset the list is empty, so it is refilled with every hadith loaded so far, not only
  // the last page.
  list_.append(model_.hadiths().size());
  updateControls();
}

void BookHadithsScreen::resetCards() {
  UiContext* c = &ctx();
  // The model only ever appends, and the flag is read when a card is made after a reset.
  const std::vector<HadithRecord>* hadiths = &model_.hadiths();
  // Copied now, so every card this builder makes keeps this reset's choice; toggleSanad resets the
  // list to apply a new choice.
  const bool showSanad = model_.showSanad();
  list_.reset(
      0,
      [c, hadiths, showSanad](std::size_t i) -> Gtk::Widget* {
        auto* card = HadithCard::makeManaged(*c, (*hadiths)[i], "", showSanad);
        const auto bab = opensBab(*hadiths, i);
        if (!bab) return card;
        // The heading sits with the first hadith of its bab, so it scrolls and is built with it.
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
        auto* heading = Gtk::make_managed<Gtk::Label>(*bab);
        heading->get_style_context()->add_class("reader-bab-title");
        heading->set_xalign(0);
        heading->set_line_wrap(true);
        heading->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
        box->pack_start(*heading, Gtk::PACK_SHRINK);
        box->pack_start(*card, Gtk::PACK_SHRINK);
        box->show_all();
        return box;
      },
      [c, hadiths, showSanad](std::size_t i, int width) {
        // Adds 48 for a bab heading, so an item whose card is estimated at 300 counts as 348. The
        // font size is read when the estimate is made, so estimates follow the current reading
        // size.
        const int heading = opensBab(*hadiths, i) ? 48 : 0;
        return heading + estimateHadithCardHeight((*hadiths)[i], c->settings.fontSize(), showSanad, width);
      });
}

Gtk::Label* BookHadithsScreen::babHeadingAt(std::size_t index) const {
  // An item is either a bare HadithCard or the heading-plus-card box from resetCards. The second
  // test keeps a bare card, should it be a Box, from being read as a wrapper. An unbuilt item
  // gives null.
  auto* box = dynamic_cast<Gtk::Box*>(list_.widgetAt(index));
  if (!box || dynamic_cast<HadithCard*>(box)) return nullptr;
  for (Gtk::Widget* w : box->get_children()) {
    if (auto* label = dynamic_cast<Gtk::Label*>(w)) return label;
  }
  return nullptr;
}

void BookHadithsScreen::updateControls() {
  loadMore_.set_visible(model_.moreToLoad());
  // The label is taken from the model on every update, so it can change from page to page.
  loadMore_.set_label(model_.loadMoreLabel());
  if (model_.sanadToggleOffered()) {
    const bool shown = model_.showSanad();
    sanadIcon_.set_from_icon_name(shown ? "view-reveal-symbolic" : "view-conceal-symbolic", Gtk::ICON_SIZE_BUTTON);
    sanadIcon_.set_pixel_size(20);
    setTooltipAndName(sanadToggle_, shown ? kHideSanadTooltip : kShowSanadTooltip);
    // The "on" class mirrors the model's sanad state for styling.
    if (shown) sanadToggle_.get_style_context()->add_class("on");
    else sanadToggle_.get_style_context()->remove_class("on");
  }
}

// Only built items count, and a wrapper contributes its inner card, so the result holds one card
// per built item, in list order.
std::vector<HadithCard*> BookHadithsScreen::cards() const {
  std::vector<HadithCard*> out;
  for (std::size_t i = 0; i < list_.size(); ++i) {
    Gtk::Widget* item = list_.widgetAt(i);
    if (auto* card = dynamic_cast<HadithCard*>(item)) {
      out.push_back(card);
    } else if (auto* box = dynamic_cast<Gtk::Box*>(item)) {
      for (Gtk::Widget* w : box->get_children()) {
        if (auto* inner = dynamic_cast<HadithCard*>(w)) out.push_back(inner);
      }
    }
  }
  return out;
}

std::unique_ptr<Gtk::Widget> makeBooksScreen(UiContext& ctx) { return std::make_unique<BooksScreen>(ctx); }

}  // namespace nurvel::ui
