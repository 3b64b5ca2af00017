/*
 * Builds the catalog section: a screen with a filter field, a row of category chips and one card
 * per catalog book, and a detail page for one book with its author and editions. The screen builds
 * every card once. On each keystroke or chip click, rebuild asks CatalogFilter::passes about each
 * index and shows or hides the matching card, relying on cards_ and the catalog's books sharing
 * one order. A card tap pushes a detail page that holds its own copy of the book. Its distributor
 * buttons pass addresses that satisfy isOpenableWebAddress to the UrlOpener service from the
 * plugin registry and report failures in a snack.
 */
#include "ui/screens/catalog_screen.h"

#include <map>

#include <gdk/gdkkeysyms.h>

#include "core/theme.h"
#include "nurvel/engine/plugin_registry.h"
#include "nurvel/engine/url_opener.h"
#include "ui/widgets/rich_text.h"

namespace nurvel::ui {
namespace {

constexpr int kColumnWidth = 780;

// Wrapping can be turned off, and a null cssClass adds no class.
void prepareLabel(Gtk::Label& label, const char* cssClass, bool wrap = true) {
  label.set_xalign(0);
  label.set_justify(Gtk::JUSTIFY_LEFT);
  if (wrap) {
    label.set_line_wrap(true);
    label.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  }
  if (cssClass) label.get_style_context()->add_class(cssClass);
}

Gtk::Label* makeLabel(const std::string& text, const char* cssClass) {
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  prepareLabel(*label, cssClass);
  return label;
}

// A line of Latin text in the right-to-left page: laid out left to right, kept at the start
// (right) edge of the column like the Arabic lines around it.
void makeLeftToRight(Gtk::Label& label) {
  label.set_direction(Gtk::TEXT_DIR_LTR);
  // In a left-to-right label, xalign 1.0 is the right edge, which is the start edge of the
  // right-to-left page; right justification keeps wrapped lines on that edge too.
  label.set_xalign(1.0);
  label.set_justify(Gtk::JUSTIFY_RIGHT);
}

Gtk::Box* makeCard(const char* cssClass) {
  auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  card->get_style_context()->add_class("card");
  card->get_style_context()->add_class(cssClass);
  return card;
}

void setupScroller(Gtk::ScrolledWindow& scroller, CenteredColumn& column, Gtk::Widget& content) {
  // Horizontal scrolling is off so the content wraps to the column width; the scroller expands
  // both ways to fill its box.
  scroller.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller.set_hexpand(true);
  scroller.set_vexpand(true);
  column.add(content);
  scroller.add(column);
}

std::vector<std::string> chipTextsOf(ChipWrap& wrap) {
  std::vector<std::string> out;
  for (Gtk::Widget* cell : wrap.get_children()) {
    // Each child of the ChipWrap is a Bin cell holding one chip; cells whose child is not a
    // CatChip are skipped, so the result lists only CatChip texts, in cell order.
    if (auto* bin = dynamic_cast<Gtk::Bin*>(cell)) {
      if (auto* chip = dynamic_cast<CatChip*>(bin->get_child())) out.push_back(chip->text());
    }
  }
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CatChip

CatChip::CatChip(const std::string& text) : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0), label_(text) {
  get_style_context()->add_class("cat-chip");
  set_halign(Gtk::ALIGN_START);
  set_valign(Gtk::ALIGN_CENTER);
  label_.set_single_line_mode(true);
  pack_start(label_, Gtk::PACK_SHRINK);
  show_all();
}

// ---------------------------------------------------------------------------------------------
// CatalogBookCard

CatalogBookCard::CatalogBookCard(const CatalogBook& book, std::function<void()> onTap)
    : TappableCard(std::move(onTap)),
      book_(book),
      card_(Gtk::ORIENTATION_VERTICAL, 6),
      titleRow_(Gtk::ORIENTATION_HORIZONTAL, 8),
      chips_(8) {
  get_style_context()->add_class("cat-card-tap");
  // The Arabic title serves as the name that assistive tools read for the whole tap card.
  setAccessibleName(book_.titleAr);
  card_.get_style_context()->add_class("card");
  card_.get_style_context()->add_class("cat-card");

  title_.set_text(book_.titleAr);
  prepareLabel(title_, "cat-title");
  titleRow_.pack_start(title_, Gtk::PACK_EXPAND_WIDGET);
  // go-next has a right-to-left variant, so the chevron points forward (to the left) here.
  chevron_.set_from_icon_name("go-next-symbolic", Gtk::ICON_SIZE_BUTTON);
  chevron_.set_pixel_size(18);
  chevron_.set_valign(Gtk::ALIGN_CENTER);
  chevron_.get_style_context()->add_class("cat-chevron");
  titleRow_.pack_end(chevron_, Gtk::PACK_SHRINK);
  card_.pack_start(titleRow_, Gtk::PACK_SHRINK);

  prepareLabel(localized_, "cat-localized");
  makeLeftToRight(localized_);
  // Keeps the show_all at the end of the constructor from revealing an empty line; the label is
  // shown only when a localized title exists.
  localized_.set_no_show_all(true);
  if (const auto title = catalogLocalizedTitle(book_)) {
    localized_.set_text(*title);
    localized_.show();
  }
  card_.pack_start(localized_, Gtk::PACK_SHRINK);

  author_.set_text(book_.author.nameAr);
  prepareLabel(author_, "cat-author");
  card_.pack_start(author_, Gtk::PACK_SHRINK);

  // Forty-five summaries are shown and hidden on every keystroke of the filter: a view that
  // lays its text out once per width keeps that cheap.
  summary_.get_style_context()->add_class("cat-summary");
  RunStyle summaryStyle;
  summaryStyle.sizePx = 15;
  summaryStyle.lineHeight = 1.65;
  summary_.setStyledText(book_.summaryAr, summaryStyle);
  summary_.setMaxLines(2);
  card_.pack_start(summary_, Gtk::PACK_SHRINK);

  chips_.set_column_spacing(8);
  chips_.set_row_spacing(6);
  chips_.set_margin_top(4);
  for (const auto& text : catalogBookPills(book_)) chips_.append(*Gtk::make_managed<CatChip>(text));
  card_.pack_start(chips_, Gtk::PACK_SHRINK);

  add(card_);
  show_all();
}

// The const_cast is needed only because chipTextsOf takes a non-const wrap.
std::vector<std::string> CatalogBookCard::chipTexts() const { return chipTextsOf(const_cast<ChipWrap&>(chips_)); }




// ---------------------------------------------------------------------------------------------
// CatalogScreen

CatalogScreen::CatalogScreen(UiContext& ctx)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      ctx_(ctx),
      filterRules_(ctx.catalog.data()),
      headerColumn_(kColumnWidth),
      header_(Gtk::ORIENTATION_VERTICAL, 10),
      chipRow_(Gtk::ORIENTATION_HORIZONTAL, 8),
      listColumn_(kColumnWidth),
      list_(Gtk::ORIENTATION_VERTICAL, 12) {
  // filterRules_ holds a reference to the catalog data, which must outlive this screen, and has
  // prepared every book before any card exists.
  get_style_context()->add_class("catalog-screen");

  filter_.get_style_context()->add_class("cat-search");
  filter_.set_placeholder_text(kFilterHint);
  filter_.set_icon_from_icon_name("x-office-address-book-symbolic", Gtk::ENTRY_ICON_PRIMARY);
  filter_.set_hexpand(true);
  // Each change of the field recomputes visibility immediately.
  filter_.signal_changed().connect([this]() { rebuild(); });
  header_.pack_start(filter_, Gtk::PACK_SHRINK);

  for (const auto& choice : catalogCategoryChoices()) {
    auto* chip = Gtk::make_managed<Chip>(Chip::Kind::choice, choice.label);
    // The code is copied into the closure, so each chip selects its own category after the loop
    // variable is gone.
    const auto code = choice.code;
    chip->signal_clicked().connect([this, code]() { selectCategory(code); });
    chipRow_.pack_start(*chip, Gtk::PACK_SHRINK);
    // categoryChips_[i] matches catalogCategoryChoices()[i]; rebuild depends on this.
    categoryChips_.push_back(chip);
  }
  chipScroller_.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
  chipScroller_.set_propagate_natural_height(true);
  chipScroller_.add(chipRow_);
  header_.pack_start(chipScroller_, Gtk::PACK_SHRINK);
  header_.set_margin_top(14);
  header_.set_margin_bottom(10);
  header_.set_margin_start(16);
  header_.set_margin_end(16);
  headerColumn_.add(header_);
  pack_start(headerColumn_, Gtk::PACK_SHRINK);

  UiContext* c = &ctx_;
  for (const auto& book : ctx_.catalog.data().books) {
    const CatalogBook* b = &book;
    // The closure holds a pointer to the book inside the catalog data, so that vector must not be
    // reallocated while the cards exist; the detail page copies the book when it is made.
    auto* card = Gtk::make_managed<CatalogBookCard>(book, [c, b]() { c->nav.push(makeCatalogBookDetailScreen(*c, *b)); });
    // The show_all below leaves card visibility to rebuild, which runs right after it.
    card->set_no_show_all(true);
    list_.pack_start(*card, Gtk::PACK_SHRINK);
    cards_.push_back(card);
  }
  list_.set_margin_start(16);
  list_.set_margin_end(16);
  list_.set_margin_bottom(24);
  setupScroller(scroller_, listColumn_, list_);
  pack_start(scroller_, Gtk::PACK_EXPAND_WIDGET);
  show_all();
  rebuild();
}

void CatalogScreen::selectCategory(std::optional<std::string> code) {
  category_ = std::move(code);
  rebuild();
}

void CatalogScreen::rebuild() {
  const auto& choices = catalogCategoryChoices();
  // The "all" chip has no code and is selected when category_ is empty too, because two empty
  // optionals compare equal.
  for (std::size_t i = 0; i < categoryChips_.size(); ++i) categoryChips_[i]->setSelected(choices[i].code == category_);
  const std::string text = filter_.get_text();
  // cards_[i] was made from books[i], so i is also the filter's index.
  for (std::size_t i = 0; i < cards_.size(); ++i) cards_[i]->set_visible(filterRules_.passes(i, category_, text));
}

std::vector<CatalogBookCard*> CatalogScreen::visibleCards() const {
  std::vector<CatalogBookCard*> out;
  for (auto* card : cards_) {
    if (card->get_visible()) out.push_back(card);
  }
  return out;
}

std::unique_ptr<Gtk::Widget> makeCatalogScreen(UiContext& ctx) { return std::make_unique<CatalogScreen>(ctx); }

// ---------------------------------------------------------------------------------------------
// CatalogBookDetailScreen

CatalogBookDetailScreen::CatalogBookDetailScreen(UiContext& ctx, CatalogBook book)
    : Page(ctx, book.titleAr), book_(std::move(book)), column_(kColumnWidth), content_(Gtk::ORIENTATION_VERTICAL, 12) {

  // The book.
  auto* bookCard = makeCard("cat-detail-card");
  // book_ is the page's own moved-in copy, so the page does not depend on the catalog data once it
  // is made; the Page base took its title before the move.
  bookCard->pack_start(*makeLabel(book_.titleAr, "cat-detail-title"), Gtk::PACK_SHRINK);
  for (const auto& line : catalogLocalizedLines(book_)) {
    auto* label = makeLabel(line, "cat-detail-localized");
    makeLeftToRight(*label);
    bookCard->pack_start(*label, Gtk::PACK_SHRINK);
  }
  auto* summary = makeLabel("", "cat-detail-text");
  RunStyle summaryStyle;
  summaryStyle.family = themeFontFamily();
  summaryStyle.sizePx = 18;
  summaryStyle.lineHeight = 1.8;
  // The label is created empty and then filled through setStyledText, here with the theme font at
  // 18 px; the bio below uses 17 px.
  setStyledText(*summary, book_.summaryAr, summaryStyle);
  summary->set_margin_top(4);
  bookCard->pack_start(*summary, Gtk::PACK_SHRINK);
  content_.pack_start(*bookCard, Gtk::PACK_SHRINK);

  // The author.
  auto* authorCard = makeCard("cat-detail-card");
  authorCard->pack_start(*makeLabel("ترجمة المؤلف: " + book_.author.nameAr, "cat-author-name"), Gtk::PACK_SHRINK);
  if (const auto line = catalogDeathLine(book_.author)) {
    // death_ stays null when the author has no Hijri death year.
    death_ = makeLabel(*line, "cat-death");
    authorCard->pack_start(*death_, Gtk::PACK_SHRINK);
  }
  auto* bio = makeLabel("", "cat-detail-text");
  RunStyle bioStyle;
  bioStyle.family = themeFontFamily();
  bioStyle.sizePx = 17;
  bioStyle.lineHeight = 1.8;
  setStyledText(*bio, book_.author.bioAr, bioStyle);
  authorCard->pack_start(*bio, Gtk::PACK_SHRINK);
  content_.pack_start(*authorCard, Gtk::PACK_SHRINK);

  // The editions.
  auto* heading = makeLabel(kEditionsHeading, "cat-heading");
  heading->set_margin_top(6);
  content_.pack_start(*heading, Gtk::PACK_SHRINK);
  auto* editions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
  for (const auto& edition : book_.editions) {
    auto* card = makeCard("cat-detail-card");
    card->pack_start(*makeLabel(edition.publisher, "cat-publisher"), Gtk::PACK_SHRINK);
    // The editor line is left out when the field is empty.
    if (!edition.muhaqqiqOrTranslator.empty()) {
      card->pack_start(*makeLabel(edition.muhaqqiqOrTranslator, "cat-editor"), Gtk::PACK_SHRINK);
    }
    auto* facts = Gtk::make_managed<ChipWrap>(12);
    facts->set_row_spacing(6);
    for (const auto& text : catalogEditionPills(edition)) facts->append(*Gtk::make_managed<CatChip>(text));
    card->pack_start(*facts, Gtk::PACK_SHRINK);
    // editionChips_[k] holds the facts of book_.editions[k], and editionChipTexts reports them in
    // that order.
    editionChips_.push_back(facts);
    if (!edition.distributors.empty()) {
      auto* buttons = Gtk::make_managed<ChipWrap>(8);
      for (const auto& distributor : edition.distributors) {
        auto* button = Gtk::make_managed<Gtk::Button>();
        button->get_style_context()->add_class("cat-distributor");
        button->set_focus_on_click(false);
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
        auto* icon = Gtk::make_managed<Gtk::Image>();
        icon->set_from_icon_name("window-new-symbolic", Gtk::ICON_SIZE_BUTTON);
        icon->set_pixel_size(17);
        box->pack_start(*icon, Gtk::PACK_SHRINK);
        // A right-to-left mark first: a name in Latin letters ("WorldCat (فهرس ...)") would
        // otherwise turn the whole label left to right.
        box->pack_start(*Gtk::make_managed<Gtk::Label>("\u200F" + catalogDistributorLabel(distributor)),
                        Gtk::PACK_SHRINK);
        button->add(*box);
        button->set_tooltip_text(distributor.url);
        // Copied into the closure, so the click handler does not refer to the loop's distributor.
        const std::string url = distributor.url;
        button->signal_clicked().connect([this, url]() { openUrl(url); });
        buttons->append(*button);
        distributorButtons_.push_back(button);
      }
      buttons->set_margin_top(4);
      card->pack_start(*buttons, Gtk::PACK_SHRINK);
    }
    editions->pack_start(*card, Gtk::PACK_SHRINK);
  }
  content_.pack_start(*editions, Gtk::PACK_SHRINK);
  content_.set_margin_top(16);
  content_.set_margin_bottom(24);
  content_.set_margin_start(16);
  content_.set_margin_end(16);

  setupScroller(scroller_, column_, content_);
  body().pack_start(scroller_, Gtk::PACK_EXPAND_WIDGET);
  trackScroll(scroller_);
  scroller_.show_all();
}

// Resetting alive_ expires every weak copy held by pending opener callbacks, so a reply that
// arrives after the page is gone returns early.
CatalogBookDetailScreen::~CatalogBookDetailScreen() { alive_.reset(); }

void CatalogBookDetailScreen::openUrl(const std::string& url) {
  // Addresses that fail the check are dropped without a snack.
  if (!isOpenableWebAddress(url)) return;
  // Built before asking the opener and captured by the callback, so the snack names the address
  // that failed.
  const std::string message = std::string(kOpenFailedPrefix) + url;
  auto opener = ctx().registry.get<engine::UrlOpener>(engine::kUrlOpenerService);
  if (!opener) {
    // No opener to ask is a failure to open, not a silent success.
    showSnack(message);
    return;
  }
  std::weak_ptr<bool> alive = alive_;
  // Only the success flag is used; the callback ignores the string argument.
  opener->open(url, [this, alive, message](bool ok, const std::string&) {
    // The page may have been closed while the opener was busy: then nobody is told.
    if (ok || alive.expired() || get_parent() == nullptr) return;
    showSnack(message);
  });
}

std::vector<std::vector<std::string>> CatalogBookDetailScreen::editionChipTexts() const {
  std::vector<std::vector<std::string>> out;
  // One list per edition, in the order the edition cards were built.
  for (auto* wrap : editionChips_) out.push_back(chipTextsOf(*wrap));
  return out;
}

std::unique_ptr<Page> makeCatalogBookDetailScreen(UiContext& ctx, const CatalogBook& book) {
  // The page constructor takes the book by value, so the page keeps its own copy.
  return std::make_unique<CatalogBookDetailScreen>(ctx, book);
}

}  // namespace nurvel::ui
