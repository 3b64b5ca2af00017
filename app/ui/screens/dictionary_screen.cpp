/*
 * Builds the lexicon section over a DictionaryModel: a search field and filter chips in the
 * header, and a stack that switches between the alphabet home, the entry list and a no-match text.
 * Each user action calls one model operation and then render(), which compares the model's
 * generation counters with the ones it last drew to decide whether to rebuild the letter chips or
 * restart the card list. When a search goes to the worker, drawing waits for the model's
 * onSearched callback. Typing passes through a debouncer, while Enter and the clear icon search at
 * once, and entry cards beyond the first few are built in idle batches. The file also builds the
 * lookup page, which wraps a screen with optional word chips, and the page of one entry, with a
 * styled headword and a copy button.
 */
#include "ui/screens/dictionary_screen.h"

#include <algorithm>

#include <glibmm/main.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/clipboard.h>

#include "core/theme.h"
#include "data/nurvel_db.h"
#include "ui/query_worker.h"
#include "ui/widgets/accessible.h"
#include "ui/widgets/dictionary_entry_card.h"
#include "ui/widgets/rich_text.h"
#include "ui/widgets/snack_bar.h"

namespace nurvel::ui {
namespace {

// The header, home and list columns and the lookup page's word row all use this width, so they
// line up with one another.
constexpr int kColumnWidth = 780;

// Labels are managed, so the container they are packed into owns them. The count pill passes
// wrap=false to stay on one line.
Gtk::Label* makeLabel(const std::string& text, const char* cssClass, bool wrap = true) {
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  label->set_xalign(0);
  if (wrap) {
    label->set_line_wrap(true);
    label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  }
  if (cssClass) label->get_style_context()->add_class(cssClass);
  return label;
}

void setupScroller(Gtk::ScrolledWindow& scroller, CenteredColumn& column, Gtk::Widget& content) {
  // There is no horizontal scrolling: long Arabic text wraps inside the centred column instead.
  scroller.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller.set_hexpand(true);
  scroller.set_vexpand(true);
  column.add(content);
  scroller.add(column);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// DictionaryScreen

DictionaryScreen::DictionaryScreen(UiContext& ctx, const std::string& initialQuery, TimerSource& timers)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      ctx_(ctx),
      model_(ctx.db),
      debounce_(Debouncer::kTypingPause, timers),
      headerColumn_(kColumnWidth),
      header_(Gtk::ORIENTATION_VERTICAL, 10),
      chipRow_(Gtk::ORIENTATION_HORIZONTAL, 8),
      homeColumn_(kColumnWidth),
      home_(Gtk::ORIENTATION_VERTICAL, 0),
      homeCards_(Gtk::ORIENTATION_VERTICAL, 10),
      homeLetters_(8),
      listColumn_(kColumnWidth),
      list_(Gtk::ORIENTATION_VERTICAL, 12) {
  get_style_context()->add_class("dictionary-screen");

  // Search field: search icon at the start, the clear cross at the end while there is a query.
  search_.get_style_context()->add_class("dict-search");
  search_.set_placeholder_text(DictionaryModel::kSearchHint);
  search_.set_icon_from_icon_name("system-search-symbolic", Gtk::ENTRY_ICON_PRIMARY);
  search_.set_hexpand(true);
  // settingText_ is raised around programmatic set_text calls, so they start no debounce pause.
  search_.signal_changed().connect([this]() {
    if (!settingText_) onQueryChanged(search_.get_text());
  });
  search_.signal_activate().connect([this]() {
    // Enter searches at once; the pause of the same typing has nothing left to do.
    debounce_.cancel();
    runSearch(search_.get_text());
  });
  // Only the end icon clears the field; pressing the search icon at the start does nothing.
  search_.signal_icon_press().connect([this](Gtk::EntryIconPosition pos, const GdkEventButton*) {
    if (pos == Gtk::ENTRY_ICON_SECONDARY) pressClearButton();
  });
  header_.pack_start(search_, Gtk::PACK_SHRINK);

  // Filter chips.
  chipScroller_.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
  // Without natural-height propagation, a scroller with a horizontal policy can shrink the chip
  // row to nothing.
  chipScroller_.set_propagate_natural_height(true);
  chipScroller_.add(chipRow_);
  header_.pack_start(chipScroller_, Gtk::PACK_SHRINK);

  status_.get_style_context()->add_class("dict-status");
  status_.set_xalign(0);
  // no_show_all keeps the status line hidden through the show_all below; render() alone decides
  // when it is shown.
  status_.set_no_show_all(true);
  header_.pack_start(status_, Gtk::PACK_SHRINK);
  header_.set_margin_top(14);
  header_.set_margin_bottom(10);
  header_.set_margin_start(16);
  header_.set_margin_end(16);
  headerColumn_.add(header_);
  pack_start(headerColumn_, Gtk::PACK_SHRINK);

  // The alphabet home.
  homeHeading_.set_text(DictionaryModel::kHomeHeading);
  homeHeading_.get_style_context()->add_class("dict-heading");
  homeHeading_.set_xalign(0);
  homeHeading_.set_line_wrap(true);
  homeHeading_.set_margin_top(18);
  homeHeading_.set_margin_bottom(10);
  homeLetters_.set_row_spacing(8);
  homeLetters_.set_column_spacing(8);
  home_.pack_start(homeCards_, Gtk::PACK_SHRINK);
  home_.pack_start(homeHeading_, Gtk::PACK_SHRINK);
  home_.pack_start(homeLetters_, Gtk::PACK_SHRINK);
  home_.set_margin_start(16);
  home_.set_margin_end(16);
  home_.set_margin_bottom(24);
  setupScroller(homeScroller_, homeColumn_, home_);
  // The stack's children are named "home", "list" and "no-match"; render() selects them by widget.
  content_.add(homeScroller_, "home");

  // The entry list, with the load-more button always last.
  loadMore_.set_label(DictionaryModel::kLoadMoreLabel);
  loadMore_.get_style_context()->add_class("dict-load-more");
  loadMore_.set_halign(Gtk::ALIGN_CENTER);
  loadMore_.set_focus_on_click(false);
  // Like the status line, the button is shown only by renderEntries, following the model.
  loadMore_.set_no_show_all(true);
  loadMore_.signal_clicked().connect([this]() {
    // Load more acts only in a letter listing: search results clear the current letter and are
    // never paged.
    if (model_.currentLetter()) loadLetter(*model_.currentLetter(), false);
  });
  // The card box is managed and is swapped for a fresh one in renderEntries; loadMore_ is packed
  // after it so it stays last.
  cardBox_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
  list_.pack_start(*cardBox_, Gtk::PACK_SHRINK);
  list_.pack_start(loadMore_, Gtk::PACK_SHRINK);
  list_.set_margin_start(16);
  list_.set_margin_end(16);
  list_.set_margin_bottom(24);
  setupScroller(listScroller_, listColumn_, list_);
  content_.add(listScroller_, "list");

  noMatch_.set_text(DictionaryModel::kNoMatchText);
  noMatch_.get_style_context()->add_class("dict-no-match");
  noMatch_.set_line_wrap(true);
  noMatch_.set_justify(Gtk::JUSTIFY_CENTER);
  noMatch_.set_halign(Gtk::ALIGN_CENTER);
  noMatch_.set_valign(Gtk::ALIGN_CENTER);
  noMatch_.set_max_width_chars(60);
  noMatch_.set_margin_start(24);
  noMatch_.set_margin_end(24);
  content_.add(noMatch_, "no-match");
  content_.set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
  content_.set_vexpand(true);
  pack_start(content_, Gtk::PACK_EXPAND_WIDGET);

  // Creation: dictionaries and letters, the chips, then the initial query if there is one.
  // The searches run on the worker where there is one; a failure goes where one raised in
  // place would go.
  if (ctx.queries) model_.useWorker(ctx.queries, [this]() { render(); }, reportQueryFailure);
  model_.load();
  allChip_ = Gtk::make_managed<Chip>(Chip::Kind::choice, DictionaryModel::kAllChipLabel);
  // The "all" chip clears the filter (nullopt).
  allChip_->signal_clicked().connect([this]() { selectDictionaryFilter(std::nullopt); });
  chipRow_.pack_start(*allChip_, Gtk::PACK_SHRINK);
  for (const auto& info : model_.dictionaries()) {
    auto* chip = Gtk::make_managed<Chip>(Chip::Kind::choice, DictionaryModel::dictionaryChipLabel(info));
    // The id is copied into the handler, because `info` does not outlive the loop.
    const std::int64_t id = info.id;
    chip->signal_clicked().connect([this, id]() { selectDictionaryFilter(id); });
    chipRow_.pack_start(*chip, Gtk::PACK_SHRINK);
    dictionaryChips_.push_back(chip);
  }
  // The letter chip starts without text; render() sets "حرف …" and shows it only while a letter is
  // current.
  letterChip_ = Gtk::make_managed<Chip>(Chip::Kind::action, "", "window-close-symbolic");
  letterChip_->signal_clicked().connect([this]() {
    model_.clearLetter();
    render();
  });
  letterChip_->set_no_show_all(true);
  chipRow_.pack_start(*letterChip_, Gtk::PACK_SHRINK);
  // This must follow model_.load(), because the home reads the dictionaries and the letter index.
  buildAlphabetHome();

  // Widgets marked no_show_all stay hidden here until render() shows them.
  show_all();
  const std::string initial = DictionaryModel::trim(initialQuery);
  if (!initial.empty()) {
    // The guard stops the changed signal from queuing a debounced search; the search runs directly
    // on the next line.
    settingText_ = true;
    search_.set_text(initial);
    settingText_ = false;
    model_.runSearch(search_.get_text());
  }
  // A search on its way draws when it is done: drawn now, its text would meet no entries yet.
  if (!model_.searching()) render();
  // Each settings notice re-renders and restyles the cards.
  watch_.watch(ctx_.settings, [this]() { onSettingsChanged(); });
}

DictionaryScreen::~DictionaryScreen() {
  // Both the pending debounce pause and the idle card builder capture `this`, so they are dropped
  // before the screen goes away.
  debounce_.cancel();
  moreCards_.disconnect();
}

void DictionaryScreen::onQueryChanged(const std::string& text) {
  // Each keystroke restarts the pause, so only the text typed last is searched once the typing
  // stops.
  debounce_.call([this, text]() { runSearch(text); });
  // The text a search is still running for is out of date.
  model_.cancelSearch();
}

void DictionaryScreen::runSearch(const std::string& text) {
  model_.runSearch(text);
  // With a worker, drawing waits for onSearched; drawing now would show the old entries against
  // the new text.
  if (!model_.searching()) render();
}

void DictionaryScreen::loadLetter(const std::string& letter, bool reset) {
  model_.loadLetter(letter, reset);
  render();
}

void DictionaryScreen::selectDictionaryFilter(std::optional<std::int64_t> dictionaryId) {
  model_.selectDictionaryFilter(dictionaryId, search_.get_text());
  render();
}

bool DictionaryScreen::clearButtonShown() const {
  // The clear button counts as shown when the end icon has a name. The C call is used so that a
  // missing icon reads as a plain nullptr.
  return gtk_entry_get_icon_name(const_cast<GtkEntry*>(search_.gobj()), GTK_ENTRY_ICON_SECONDARY) != nullptr;
}

void DictionaryScreen::pressClearButton() {
  // Emptying the field is not typing: no pause is started, and a pause still running from the
  // last keystrokes is dropped, or it would bring back the results of the text just cleared.
  debounce_.cancel();
  settingText_ = true;
  // runSearch("") clears the results and, when a letter is current, brings back its first page.
  search_.set_text("");
  settingText_ = false;
  runSearch("");
}

void DictionaryScreen::buildAlphabetHome() {
  // The dictionary cards list every dictionary whatever the filter; they never change.
  for (const auto& info : model_.dictionaries()) {
    auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    card->get_style_context()->add_class("card");
    card->get_style_context()->add_class("dict-info-card");
    auto* titleRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    auto* title = makeLabel(info.titleAr, "dict-info-title");
    titleRow->pack_start(*title, Gtk::PACK_SHRINK);
    auto* pill = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    pill->get_style_context()->add_class("dict-count-pill");
    pill->set_valign(Gtk::ALIGN_CENTER);
    pill->pack_start(*makeLabel(DictionaryModel::entryCountLabel(info), nullptr, false), Gtk::PACK_SHRINK);
    titleRow->pack_start(*pill, Gtk::PACK_SHRINK);
    card->pack_start(*titleRow, Gtk::PACK_SHRINK);
    card->pack_start(*makeLabel(DictionaryModel::authorLine(info), "dict-author"), Gtk::PACK_SHRINK);
    card->pack_start(*makeLabel(info.descriptionAr, "dict-description"), Gtk::PACK_SHRINK);
    homeCards_.pack_start(*card, Gtk::PACK_SHRINK);
  }
  homeCards_.show_all();
  rebuildLetterChips();
}

void DictionaryScreen::rebuildLetterChips() {
  // The wrap is refilled from the model's letter index. This runs at creation and again whenever
  // lettersGeneration changes, for example after a filter change.
  homeLetters_.clear();
  for (const auto& letter : model_.letters()) {
    auto* chip = Gtk::make_managed<Chip>(Chip::Kind::action, DictionaryModel::letterChipLabel(letter));
    chip->get_style_context()->add_class("dict-letter-chip");
    // The wrap gives every chip of a row the same width; the letter sits in the middle of it.
    if (Gtk::Widget* content = chip->get_child()) content->set_halign(Gtk::ALIGN_CENTER);
    // The letter text is copied, because the model's letters vector is replaced when the index is
    // read again.
    const std::string l = letter.letter;
    chip->signal_clicked().connect([this, l]() { loadLetter(l, true); });
    homeLetters_.append(*chip);
  }
  shownLettersGeneration_ = model_.lettersGeneration();
}

void DictionaryScreen::render() {
  const std::string text = search_.get_text();
  const bool query = DictionaryModel::hasQuery(text);

  // The icon is changed only when its state differs, so render() does not reset it on every call.
  if (query && !clearButtonShown()) {
    search_.set_icon_from_icon_name("edit-clear-symbolic", Gtk::ENTRY_ICON_SECONDARY);
    search_.set_icon_tooltip_text(DictionaryModel::kClearTooltip, Gtk::ENTRY_ICON_SECONDARY);
  } else if (!query && clearButtonShown()) {
    // Passing nullptr through the C API removes the icon, which also makes clearButtonShown()
    // false.
    gtk_entry_set_icon_from_icon_name(search_.gobj(), GTK_ENTRY_ICON_SECONDARY, nullptr);
  }

  const auto selected = model_.selectedDictionary();
  allChip_->setSelected(!selected.has_value());
  for (std::size_t i = 0; i < dictionaryChips_.size(); ++i) {
    // dictionaryChips_ was built in the order of dictionaries(), so index i pairs each chip with
    // its dictionary. With no filter the optional never equals an id, so no dictionary chip is
    // selected.
    dictionaryChips_[i]->setSelected(selected == model_.dictionaries()[i].id);
  }
  if (const auto& letter = model_.currentLetter()) {
    letterChip_->setText(DictionaryModel::currentLetterChipLabel(*letter));
    letterChip_->show();
  } else {
    letterChip_->hide();
  }

  if (const auto line = model_.statusLine(text)) {
    status_.set_text(*line);
    status_.show();
  } else {
    status_.hide();
  }

  // The letter chips are rebuilt only when the model read the index again.
  if (shownLettersGeneration_ != model_.lettersGeneration()) rebuildLetterChips();

  shownMode_ = model_.mode(text);
  switch (shownMode_) {
    case DictionaryModel::Mode::home:
      // Stops the idle card builder; the cards already built stay in their box while the list is
      // hidden.
      moreCards_.disconnect();
      content_.set_visible_child(homeScroller_);
      break;
    case DictionaryModel::Mode::noMatch:
      renderEntries();  // drops the cards of the list before
      content_.set_visible_child(noMatch_);
      break;
    case DictionaryModel::Mode::letterListing:
    case DictionaryModel::Mode::searchResults:
      renderEntries();
      content_.set_visible_child(listScroller_);
      break;
  }
}

void DictionaryScreen::renderEntries() {
  const std::string query = search_.get_text();
  const auto& entries = model_.entries();
  // A page appended to the same list (load more) only adds its cards; anything else starts the
  // list again from the top.
  const bool append = shownEntriesGeneration_ == model_.entriesGeneration() && shownQuery_ == query &&
                      cards_.size() <= entries.size();
  moreCards_.disconnect();
  if (!append) {
    // The old cards leave in one piece: taking sixty cards out of a box one by one restyles
    // the ones that stay each time. The box is destroyed after the frame, out of the way.
    if (!cards_.empty()) {
      Gtk::Box* old = cardBox_;
      // The extra reference keeps the box alive after the container lets it go, and the
      // low-priority idle callback releases that reference, destroying the box after the frame.
      old->reference();
      list_.remove(*old);
      Glib::signal_idle().connect_once([old]() { old->unreference(); }, Glib::PRIORITY_LOW);
      cardBox_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
      list_.pack_start(*cardBox_, Gtk::PACK_SHRINK);
      // The fresh box goes back to position 0, ahead of the load-more button.
      list_.reorder_child(*cardBox_, 0);
      // The show_all at creation does not reach this new box, so it is shown here.
      cardBox_->show();
    }
    cards_.clear();
    // A new list always starts at the top rather than at the scroll position of the old one.
    listScroller_.get_vadjustment()->set_value(0);
  }
  shownEntriesGeneration_ = model_.entriesGeneration();
  shownQuery_ = query;
  // The first cards fill the view at once; the rest follow in small batches after the frame
  // that shows them, the way a lazily built list does. Laying out sixty long Arabic texts in
  // Amiri takes several hundred milliseconds, which the reader should not wait for.
  buildCards(kFirstCards);
  // The idle handler builds kCardsPerIdle cards per call and returns false once every entry has a
  // card, which ends the source. The connection is kept so that a later render or the destructor
  // can stop it.
  if (cards_.size() < entries.size()) {
    moreCards_ = Glib::signal_idle().connect(
        [this]() {
          buildCards(kCardsPerIdle);
          return cards_.size() < model_.entries().size();
        },
        Glib::PRIORITY_DEFAULT_IDLE);
  }
  // The button follows the model's paging flag, and it stays after the cards because the card box
  // is always first.
  loadMore_.set_visible(model_.showsLoadMore());
}

void DictionaryScreen::buildCards(std::size_t count) {
  const auto& entries = model_.entries();
  // The tap handler holds only the context and a copy of the entry, so it reads neither the screen
  // nor the model.
  UiContext* ctx = &ctx_;
  for (std::size_t n = 0; n < count && cards_.size() < entries.size(); ++n) {
    // The next entry to build is at the index equal to the number of cards built so far, which is
    // how batches and appended pages continue where the last one stopped.
    const DictionaryEntry& entry = entries[cards_.size()];
    auto* card = Gtk::make_managed<DictionaryEntryCard>(
        entry, ctx_.settings, shownQuery_,
        [ctx, entry]() { ctx->nav.push(makeDictionaryEntryDetailScreen(*ctx, entry)); });
    cardBox_->pack_start(*card, Gtk::PACK_SHRINK);
    cards_.push_back(card);
  }
}

void DictionaryScreen::onSettingsChanged() {
  // A notice rebuilds the section like any state change (the mode and the clear button catch
  // up with the field), and the cards take the new font size and theme colours.
  const auto before = cards_;
  render();
  for (auto* card : cards_) {
    if (std::find(before.begin(), before.end(), card) != before.end()) card->build();
  }
}

std::vector<DictionaryEntryCard*> DictionaryScreen::cards() const { return cards_; }

std::vector<Chip*> DictionaryScreen::homeLetterChips() const {
  std::vector<Chip*> out;
  // Each chip in the wrap sits inside a Bin cell, so the chip is reached through the cell; a cell
  // holding anything else is skipped.
  for (Gtk::Widget* cell : const_cast<ChipWrap&>(homeLetters_).get_children()) {
    if (auto* bin = dynamic_cast<Gtk::Bin*>(cell)) {
      if (auto* chip = dynamic_cast<Chip*>(bin->get_child())) out.push_back(chip);
    }
  }
  return out;
}

std::vector<Gtk::Widget*> DictionaryScreen::homeDictionaryCards() const {
  return const_cast<Gtk::Box&>(homeCards_).get_children();
}

std::unique_ptr<Gtk::Widget> makeDictionaryScreen(UiContext& ctx, const std::string& initialQuery) {
  return std::make_unique<DictionaryScreen>(ctx, initialQuery);
}

// ---------------------------------------------------------------------------------------------
// DictionaryLookupPage

DictionaryLookupPage::DictionaryLookupPage(UiContext& ctx, const std::string& initialQuery,
                                           const std::vector<std::string>& suggestions)
    : Page(ctx, DictionaryModel::kLookupPageTitle), fontButtons_(ctx.settings), screen_(ctx, initialQuery) {
  // The font-size buttons go in the page's header actions, next to the title.
  addAction(fontButtons_);
  // The row of words from the text appears only when the caller passes words.
  if (!suggestions.empty()) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    row->get_style_context()->add_class("lookup-suggestions");
    row->set_margin_start(16);
    row->set_margin_end(16);
    row->set_margin_top(12);
    // Lined up with the search field below it.
    auto* column = Gtk::make_managed<CenteredColumn>(kColumnWidth);
    auto* label = Gtk::make_managed<Gtk::Label>("كلمات من المتن:");
    label->get_style_context()->add_class("dimmed");
    row->pack_start(*label, Gtk::PACK_SHRINK);
    auto* chips = Gtk::make_managed<ChipWrap>(8);
    for (const auto& word : suggestions) {
      auto* chip = Gtk::make_managed<Chip>(Chip::Kind::action, word);
      // This set_text is not guarded, so it fires the changed signal and the word is searched
      // after the typing pause, like typed text.
      chip->signal_clicked().connect([this, word] { screen_.searchField().set_text(word); });
      chips->append(*chip);
      suggestionChips_.push_back(chip);
    }
    row->pack_start(*chips, Gtk::PACK_EXPAND_WIDGET);
    column->add(*row);
    body().pack_start(*column, Gtk::PACK_SHRINK);
    column->show_all();
  }
  body().pack_start(screen_, Gtk::PACK_EXPAND_WIDGET);
  // Both scrolling views of the section are handed to trackScroll.
  trackScroll(screen_.listView());
  trackScroll(screen_.homeView());
  screen_.show();
}

std::unique_ptr<Page> makeDictionaryLookupPage(UiContext& ctx, const std::string& initialQuery) {
  return std::make_unique<DictionaryLookupPage>(ctx, initialQuery);
}

std::unique_ptr<Page> makeDictionaryLookupPage(UiContext& ctx, const std::string& initialQuery,
                                               const std::vector<std::string>& suggestions) {
  return std::make_unique<DictionaryLookupPage>(ctx, initialQuery, suggestions);
}

// ---------------------------------------------------------------------------------------------
// DictionaryEntryDetailScreen

DictionaryEntryDetailScreen::DictionaryEntryDetailScreen(UiContext& ctx, DictionaryEntry entry)
    : Page(ctx, entry.headwordAr),
      entry_(std::move(entry)),
      fontButtons_(ctx.settings),
      column_(kColumnWidth),
      content_(Gtk::ORIENTATION_VERTICAL, 14),
      facts_(10),
      definitionCard_(Gtk::ORIENTATION_VERTICAL, 0) {
  // The copy button carries only an icon; its tooltip and name are set together by
  // setTooltipAndName.
  copyIcon_.set_from_icon_name("edit-copy-symbolic", Gtk::ICON_SIZE_BUTTON);
  copyIcon_.set_pixel_size(20);
  copyButton_.add(copyIcon_);
  copyButton_.set_relief(Gtk::RELIEF_NONE);
  copyButton_.set_focus_on_click(false);
  copyButton_.set_valign(Gtk::ALIGN_CENTER);
  setTooltipAndName(copyButton_, kCopyTooltip);
  copyButton_.get_style_context()->add_class("icon-button");
  copyButton_.signal_clicked().connect([this]() { copyToClipboard(); });
  copyButton_.show_all();
  addAction(fontButtons_);
  addAction(copyButton_);

  dictionary_.set_text(entry_.dictionaryTitleAr);
  dictionary_.get_style_context()->add_class("dict-page-dictionary");
  dictionary_.set_xalign(0);
  dictionary_.set_line_wrap(true);
  content_.pack_start(dictionary_, Gtk::PACK_SHRINK);

  facts_.set_column_spacing(10);
  facts_.set_row_spacing(6);
  headword_.get_style_context()->add_class("dict-page-headword");
  headword_.set_valign(Gtk::ALIGN_CENTER);
  facts_.append(headword_);
  // The helper wraps each fact in a styled box inside the facts wrap and returns the inner label.
  auto factChip = [this](const std::string& text) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    box->get_style_context()->add_class("dict-fact-chip");
    box->set_valign(Gtk::ALIGN_CENTER);
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    box->pack_start(*label, Gtk::PACK_SHRINK);
    box->show_all();
    facts_.append(*box);
    return label;
  };
  // The root chip is added only when the entry has a root; the letter chip is always added.
  if (entry_.rootAr) rootChip_ = factChip("الجذر: " + *entry_.rootAr);
  letterChip_ = factChip("حرف: " + entry_.letterAr);
  content_.pack_start(facts_, Gtk::PACK_SHRINK);

  definitionCard_.get_style_context()->add_class("card");
  definitionCard_.get_style_context()->add_class("dict-definition-card");
  definition_.get_style_context()->add_class("dict-definition");
  definition_.set_selectable(true);
  definition_.set_line_wrap(true);
  definition_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  definition_.set_xalign(0);
  definition_.set_justify(Gtk::JUSTIFY_LEFT);
  definitionCard_.pack_start(definition_, Gtk::PACK_SHRINK);
  content_.pack_start(definitionCard_, Gtk::PACK_SHRINK);
  content_.set_margin_top(18);
  content_.set_margin_bottom(24);
  content_.set_margin_start(16);
  content_.set_margin_end(16);

  setupScroller(scroller_, column_, content_);
  body().pack_start(scroller_, Gtk::PACK_EXPAND_WIDGET);
  trackScroll(scroller_);
  // build() applies the styled text; it is separate from the constructor so the text can be styled
  // again from the current settings.
  build();
  scroller_.show_all();
}

// The headword is 4 px larger than the body text, kept between 22 and 38: size 18 gives 22, size
// 30 gives 34, size 40 gives 38.
double DictionaryEntryDetailScreen::headwordSize(double fontSize) { return std::clamp(fontSize + 4, 22.0, 38.0); }

std::string DictionaryEntryDetailScreen::clipboardText(const DictionaryEntry& entry) {
  // For example, "headword (dictionary title)" on the first line, followed by the definition.
  return entry.headwordAr + " (" + entry.dictionaryTitleAr + ")\n" + entry.definitionAr;
}

void DictionaryEntryDetailScreen::build() {
  // The font size is read from the settings on each call, so calling build() again picks up a
  // changed size.
  const double fontSize = ctx().settings.fontSize();
  RunStyle headwordStyle;
  headwordStyle.family = themeFontFamily();
  headwordStyle.weight = 700;
  headwordStyle.sizePx = headwordSize(fontSize);
  setStyledText(headword_, entry_.headwordAr, headwordStyle);

  RunStyle definitionStyle;
  definitionStyle.family = themeFontFamily();
  definitionStyle.sizePx = fontSize;
  // The line height of 1.95 leaves room for the Arabic diacritics above and below each line.
  definitionStyle.lineHeight = 1.95;
  setStyledText(definition_, entry_.definitionAr, definitionStyle);
}

void DictionaryEntryDetailScreen::copyToClipboard() {
  // The text is placed on the default clipboard first, and the snack bar then confirms the copy.
  Gtk::Clipboard::get()->set_text(clipboardText(entry_));
  showSnack(kCopiedText);
}

std::unique_ptr<Page> makeDictionaryEntryDetailScreen(UiContext& ctx, const DictionaryEntry& entry) {
  return std::make_unique<DictionaryEntryDetailScreen>(ctx, entry);
}

}  // namespace nurvel::ui
