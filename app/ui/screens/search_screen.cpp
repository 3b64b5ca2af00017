#include "ui/screens/search_screen.h"

#include <algorithm>

#include <gtkmm/adjustment.h>

#include "core/preferences_store.h"
#include "data/nurvel_db.h"
#include "ui/widgets/accessible.h"
#include "ui/widgets/focus_node.h"
#include "ui/widgets/hadith_card.h"
#include "ui/widgets/rich_text.h"

namespace nurvel::ui {
namespace {

constexpr int kColumnWidth = 780;
constexpr int kCardGap = 12;

// A heading between the cards ("نتائج قريبة"), read out as a heading by screen readers.
Gtk::Label* makeListHeading(const char* text) {
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  label->get_style_context()->add_class("search-list-heading");
  label->set_xalign(0);
  label->set_line_wrap(true);
  label->set_margin_top(8);
  atk_object_set_role(gtk_widget_get_accessible(GTK_WIDGET(label->gobj())), ATK_ROLE_HEADING);
  label->show();
  return label;
}

constexpr int kListHeadingHeight = 40;
// Close matches are listed below fewer exact cards than this when the section has no height yet.
constexpr std::size_t kScreenfulOfCards = 4;

Gtk::Label* makeLabel(const char* text, const char* cssClass) {
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  label->get_style_context()->add_class(cssClass);
  label->set_xalign(0);
  label->set_line_wrap(true);
  label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  return label;
}

}  // namespace

SearchScreen::SearchScreen(UiContext& ctx, FocusNode& searchFocus, TimerSource& timers)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      ctx_(ctx),
      model_(SearchModel::FindFn([&db = ctx.db](const std::string& text, std::optional<std::int64_t> collection,
                                                const std::optional<std::string>& grade) {
               return db.findHadiths(text, collection, grade);
             }),
             timers),
      topColumn_(kColumnWidth),
      top_(Gtk::ORIENTATION_VERTICAL, 10),
      filterLine_(Gtk::ORIENTATION_HORIZONTAL, 8),
      chipRow_(Gtk::ORIENTATION_HORIZONTAL, 8),
      gradeRow_(Gtk::ORIENTATION_HORIZONTAL, 8),
      bodyColumn_(kColumnWidth),
      bodyBox_(Gtk::ORIENTATION_VERTICAL, 0),
      resultList_(kCardGap),
      welcome_(Gtk::ORIENTATION_VERTICAL, 12) {
  get_style_context()->add_class("search-screen");

  // The field.
  field_.get_style_context()->add_class("search-field");
  std::vector<CollectionInfo> collections;
  try {
    collections = ctx_.db.getCollections();
  } catch (const std::exception&) {
    // A database that cannot list its collections still answers searches over all of them;
    // the search itself shows what is wrong.
  }
  collectionChoices_ = searchCollectionChoices(collections);
  gradeChoices_ = searchGradeChoices();
  field_.set_placeholder_text(searchHint(collections));
  field_.set_direction(Gtk::TEXT_DIR_RTL);
  field_.set_activates_default(false);
  field_.set_icon_from_icon_name("system-search-symbolic", Gtk::ENTRY_ICON_PRIMARY);
  field_.set_icon_activatable(false, Gtk::ENTRY_ICON_PRIMARY);
  field_.signal_changed().connect([this]() { onFieldChanged(); });
  field_.signal_activate().connect([this]() { model_.runSearch(fieldQueryText(field_.get_text())); });
  field_.signal_icon_release().connect([this](Gtk::EntryIconPosition pos, const GdkEventButton*) {
    if (pos == Gtk::ENTRY_ICON_SECONDARY) clearQuery();
  });
  top_.pack_start(field_, Gtk::PACK_SHRINK);

  // The filter line: a chip per collection in a row that scrolls sideways (as many as the
  // database has), then the show-sanad chip, always in view.
  for (std::size_t i = 0; i < collectionChoices_.size(); ++i) {
    auto* chip = Gtk::make_managed<Chip>(Chip::Kind::choice, collectionChoices_[i].label);
    chip->signal_clicked().connect([this, i]() { selectCollection(i); });
    collectionChips_.push_back(chip);
    chipRow_.pack_start(*chip, Gtk::PACK_SHRINK);
  }
  chipScroller_.get_style_context()->add_class("search-chip-scroller");
  chipScroller_.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
  chipScroller_.add(chipRow_);
  // A chip reached with Tab is scrolled into view; the mouse wheel, which only ever turns
  // up and down on most mice, moves the row sideways.
  chipRow_.set_focus_hadjustment(chipScroller_.get_hadjustment());
  chipScroller_.add_events(Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK);
  chipScroller_.signal_scroll_event().connect([this](GdkEventScroll* e) { return scrollChipsSideways(e); }, false);
  setAccessibleName(chipRow_, kCollectionFilterName);
  setAccessibleName(chipScroller_, kCollectionFilterName);
  sanadChip_ = Gtk::make_managed<Chip>(Chip::Kind::filter, kShowSanadChipLabel);
  sanadChip_->signal_clicked().connect([this]() { toggleShowSanad(); });
  sanadChip_->set_valign(Gtk::ALIGN_CENTER);
  filterLine_.pack_start(chipScroller_, Gtk::PACK_EXPAND_WIDGET);
  filterLine_.pack_start(*sanadChip_, Gtk::PACK_SHRINK);
  top_.pack_start(filterLine_, Gtk::PACK_SHRINK);

  // The grade filter, for the collections whose hadiths scholars graded.
  auto* gradeLabel = Gtk::make_managed<Gtk::Label>(kGradeFilterLabel);
  gradeLabel->get_style_context()->add_class("search-grade-label");
  gradeRow_.pack_start(*gradeLabel, Gtk::PACK_SHRINK);
  for (std::size_t i = 0; i < gradeChoices_.size(); ++i) {
    auto* chip = Gtk::make_managed<Chip>(Chip::Kind::choice, gradeChoices_[i].label);
    chip->signal_clicked().connect([this, i]() { selectGrade(i); });
    if (gradeChoices_[i].gradeClass) chip->get_style_context()->add_class(gradeCssClass(*gradeChoices_[i].gradeClass));
    gradeChips_.push_back(chip);
    gradeRow_.pack_start(*chip, Gtk::PACK_SHRINK);
  }
  gradeRow_.get_style_context()->add_class("search-grade-row");
  setAccessibleName(gradeRow_, kGradeFilterLabel);
  top_.pack_start(gradeRow_, Gtk::PACK_SHRINK);

  resultLine_.get_style_context()->add_class("search-result-line");
  resultLine_.set_xalign(0);
  top_.pack_start(resultLine_, Gtk::PACK_SHRINK);

  top_.set_margin_top(16);
  top_.set_margin_bottom(8);
  top_.set_margin_start(16);
  top_.set_margin_end(16);
  topColumn_.add(top_);
  pack_start(topColumn_, Gtk::PACK_SHRINK);

  // The body: cards, the no-result text or the welcome card, in one scrolling column.
  noResult_.set_text(kSearchNoResultText);
  noResult_.get_style_context()->add_class("search-empty-text");
  noResult_.set_line_wrap(true);
  noResult_.set_justify(Gtk::JUSTIFY_CENTER);
  noResult_.set_halign(Gtk::ALIGN_CENTER);
  noResult_.set_margin_top(48);
  buildWelcome(collections);
  bodyBox_.pack_start(resultList_, Gtk::PACK_SHRINK);
  bodyBox_.pack_start(noResult_, Gtk::PACK_SHRINK);
  bodyBox_.pack_start(welcome_, Gtk::PACK_SHRINK);
  bodyBox_.pack_start(failure_, Gtk::PACK_SHRINK);
  bodyBox_.set_margin_top(8);
  bodyBox_.set_margin_bottom(24);
  bodyBox_.set_margin_start(16);
  bodyBox_.set_margin_end(16);
  bodyColumn_.add(bodyBox_);
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.add(bodyColumn_);
  resultList_.attachScroller(scroller_);
  // Only the cards in and near the view are built; the others wait until scrolling comes near.
  resultList_.setBackgroundBuilding(false);
  pack_start(scroller_, Gtk::PACK_EXPAND_WIDGET);

  show_all();
  for (Gtk::Widget* w :
       std::initializer_list<Gtk::Widget*>{&resultLine_, &resultList_, &noResult_, &welcome_, &failure_, &gradeRow_}) {
    w->set_no_show_all(true);
  }

  if (ctx.queries) {
    model_.useWorker(ctx.queries, [](NurvelDatabase& db, const std::string& text, std::optional<std::int64_t> collection,
                                     const std::optional<std::string>& grade) {
      return db.findHadiths(text, collection, grade);
    });
  }
  searchFocus.attach(field_);
  model_.setOnSearched([this]() { rebuild(); });
  watch_.watch(ctx_.settings, [this]() { rebuild(); });
  rebuild();
}

SearchScreen::~SearchScreen() {
  // A pending search must not run into a half-destroyed section.
  model_.cancelPending();
  watch_.reset();
}

void SearchScreen::buildWelcome(const std::vector<CollectionInfo>& collections) {
  welcome_.get_style_context()->add_class("card");
  welcome_.get_style_context()->add_class("welcome-card");
  welcome_.pack_start(*makeLabel(kWelcomeTitle, "welcome-title"), Gtk::PACK_SHRINK);
  const bool sample = ctx_.db.isSample();
  if (sample) {
    auto* notice = makeLabel(kSampleNoticeText, "welcome-heading");
    notice->set_name("sample-notice");
    welcome_.pack_start(*notice, Gtk::PACK_SHRINK);
  }
  auto* text = makeLabel("", "welcome-text");
  RunStyle style;
  style.sizePx = 16;
  style.lineHeight = 1.7;
  setStyledText(*text, welcomeText(collections), style);
  welcome_.pack_start(*text, Gtk::PACK_SHRINK);
  welcome_.pack_start(*makeLabel(kWelcomeExamplesHeading, "welcome-heading"), Gtk::PACK_SHRINK);
  auto* examples = Gtk::make_managed<ChipWrap>(8);
  for (const char* example : searchExamples(sample)) {
    auto* chip = Gtk::make_managed<Chip>(Chip::Kind::action, example, "system-search-symbolic");
    const std::string text = example;
    chip->signal_clicked().connect([this, text]() { selectExample(text); });
    examples->append(*chip);
    exampleChips_.push_back(chip);
  }
  welcome_.pack_start(*examples, Gtk::PACK_SHRINK);
}

void SearchScreen::onFieldChanged() {
  if (quiet_) return;
  model_.queryChanged(fieldQueryText(field_.get_text()));
}

void SearchScreen::setFieldTextQuietly(const std::string& text) {
  // A text put in by the section itself is not typing: it must not start another wait.
  quiet_ = true;
  field_.set_text(text);
  quiet_ = false;
}

void SearchScreen::selectCollection(std::size_t choiceIndex) {
  const SearchCollectionChoice& choice = collectionChoices_.at(choiceIndex);
  model_.setCollectionFilter(choice.collectionId);
  // A collection nobody graded takes no grade filter: kept, it would hide every hadith.
  if (!choice.hasGrades) model_.setGradeFilter(std::nullopt);
  // runSearch redraws when it finishes, so the chip and the results change together.
  model_.runSearch(fieldQueryText(field_.get_text()));
}

bool SearchScreen::scrollChipsSideways(const GdkEventScroll* event) {
  double step = 0;
  if (event->direction == GDK_SCROLL_UP) step = -1;
  else if (event->direction == GDK_SCROLL_DOWN) step = 1;
  else if (event->direction == GDK_SCROLL_SMOOTH && event->delta_x == 0) step = event->delta_y;
  if (step == 0) return false;  // a sideways turn: the toolkit's own handling
  auto adjustment = chipScroller_.get_hadjustment();
  // Down moves on towards the end of the row, which lies to the left in right-to-left layout.
  if (chipScroller_.get_direction() == Gtk::TEXT_DIR_RTL) step = -step;
  const double upper = adjustment->get_upper() - adjustment->get_page_size();
  adjustment->set_value(std::clamp(adjustment->get_value() + step * 60.0, adjustment->get_lower(), upper));
  return true;
}

void SearchScreen::selectGrade(std::size_t choiceIndex) {
  model_.setGradeFilter(gradeChoices_.at(choiceIndex).gradeClass);
  model_.runSearch(fieldQueryText(field_.get_text()));
}

void SearchScreen::selectExample(const std::string& example) {
  // A wait still running holds older text; left alone it would replace the example's
  // results with those of the older text.
  model_.cancelPending();
  setFieldTextQuietly(example);
  field_.set_position(-1);  // caret after the last character, nothing selected
  model_.runSearch(example);
}

void SearchScreen::clearQuery() {
  model_.cancelPending();
  setFieldTextQuietly("");
  model_.runSearch("");
}

void SearchScreen::toggleShowSanad() {
  writeSettingFrom(*this, [this]() { ctx_.settings.setShowSanadInResults(!ctx_.settings.showSanadInResults()); });
}

bool SearchScreen::clearButtonShown() const {
  return const_cast<Gtk::Entry&>(field_).get_icon_name(Gtk::ENTRY_ICON_SECONDARY) != "";
}

std::vector<HadithCard*> SearchScreen::cards() const {
  std::vector<HadithCard*> out;
  for (std::size_t i = 0; i < resultList_.size(); ++i) {
    if (auto* card = dynamic_cast<HadithCard*>(resultList_.widgetAt(i))) out.push_back(card);
  }
  return out;
}

void SearchScreen::rebuild() {
  const std::string text = fieldQueryText(field_.get_text());
  const bool hasQuery = SearchModel::hasQuery(text);

  if (hasQuery) {
    field_.set_icon_from_icon_name("window-close-symbolic", Gtk::ENTRY_ICON_SECONDARY);
    field_.set_icon_tooltip_text(kSearchClearTooltip, Gtk::ENTRY_ICON_SECONDARY);
    field_.set_icon_activatable(true, Gtk::ENTRY_ICON_SECONDARY);
  } else {
    field_.unset_icon(Gtk::ENTRY_ICON_SECONDARY);
  }

  bool graded = false;
  for (std::size_t i = 0; i < collectionChoices_.size(); ++i) {
    const bool selected = collectionChoices_[i].collectionId == model_.collectionFilter();
    collectionChips_[i]->setSelected(selected);
    graded = graded || (selected && collectionChoices_[i].hasGrades);
  }
  gradeRow_.set_visible(graded);
  for (std::size_t i = 0; i < gradeChoices_.size(); ++i) {
    gradeChips_[i]->setSelected(gradeChoices_[i].gradeClass == model_.gradeFilter());
  }
  sanadChip_->setSelected(ctx_.settings.showSanadInResults());

  resultLine_.set_visible(hasQuery);
  if (hasQuery) resultLine_.set_text(searchResultLine(model_.results().size(), model_.elapsedMs()));

  BodyMode mode = BodyMode::welcome;
  if (hasQuery) {
    const bool any = !model_.results().empty() || (!model_.closeResults().empty() && closeMatchesShown());
    mode = any ? BodyMode::results : BodyMode::noResult;
  }
  if (hasQuery && model_.error()) {
    mode = BodyMode::failed;
    // Once per failed search: the root hears of it (damage is recorded for the next start).
    if (failureShownFor_ != model_.generation()) {
      failureShownFor_ = model_.generation();
      const DatabaseProblem problem = noteDatabaseProblem(ctx_, model_.error());
      failure_.showProblem(problem, repairActionOf(ctx_));
    }
    resultLine_.set_visible(false);
  }
  // Back to the top before new content is placed, so that the cards built first are the ones
  // at the top.
  if (mode != bodyMode_ || cardsOutdated(mode == BodyMode::results, text)) scroller_.get_vadjustment()->set_value(0);
  rebuildCards(mode == BodyMode::results, text);
  resultList_.set_visible(mode == BodyMode::results);
  noResult_.set_visible(mode == BodyMode::noResult);
  welcome_.set_visible(mode == BodyMode::welcome);
  failure_.set_visible(mode == BodyMode::failed);
  bodyMode_ = mode;
}

bool SearchScreen::cardsOutdated(bool show, const std::string& query) const {
  if (!show) return resultList_.size() > 0;
  // The cards follow font size, theme, show-sanad flag and bookmarks by themselves; they are
  // only replaced when a search has finished or the text to highlight has changed.
  return cardsGeneration_ != model_.generation() || cardsQuery_ != query;
}

bool SearchScreen::closeMatchesShown() const {
  // "Fewer than a screenful": the exact cards leave part of the visible height empty.
  const auto& exact = model_.results();
  const int height = const_cast<Gtk::ScrolledWindow&>(scroller_).get_allocated_height();
  const int width = const_cast<LazyCardList&>(resultList_).get_allocated_width();
  if (height <= 1 || width <= 1) return exact.size() < kScreenfulOfCards;
  int used = 0;
  for (const HadithRecord& record : exact) {
    used += estimateHadithCardHeight(record, ctx_.settings.fontSize(), ctx_.settings.showSanadInResults(), width) +
            kCardGap;
    if (used >= height) return false;
  }
  return true;
}

void SearchScreen::rebuildCards(bool show, const std::string& query) {
  if (!cardsOutdated(show, query)) return;
  if (!show) {
    clearCards();
    return;
  }
  // The list: the reference hits under their heading, the exact results, then the close
  // matches under theirs. An item is a card or a heading.
  struct Item {
    const char* heading = nullptr;
    const HadithRecord* record = nullptr;
    const std::vector<std::string>* stems = nullptr;
    bool corrected = false;  // highlighted with the mended query
  };
  auto results = std::make_shared<const std::vector<HadithRecord>>(model_.results());
  auto close = std::make_shared<const std::vector<FoundHadith>>(
      closeMatchesShown() ? model_.closeResults() : std::vector<FoundHadith>{});
  auto items = std::make_shared<std::vector<Item>>();
  auto missing = std::make_shared<const std::string>(model_.missingReference());
  auto didYouMean = std::make_shared<const std::string>(model_.didYouMean());
  const std::string correctedQuery = model_.correctedQuery();
  const std::size_t correctedFrom = results->size() - std::min(results->size(), model_.correctedCount());
  for (std::size_t i = 0; i < results->size(); ++i) {
    if (i == correctedFrom && !didYouMean->empty()) items->push_back({didYouMean->c_str(), nullptr, nullptr});
    if (i == 0 && model_.nearbyCount() > 0 && !missing->empty()) items->push_back({missing->c_str(), nullptr, nullptr});
    if (i == model_.nearbyCount() && model_.referenceCount() > 0) items->push_back({kReferenceHeading, nullptr, nullptr});
    items->push_back({nullptr, &(*results)[i], nullptr, i >= correctedFrom});
  }
  for (std::size_t i = 0; i < close->size(); ++i) {
    if (i == 0) items->push_back({kCloseMatchesHeading, nullptr, nullptr});
    items->push_back({nullptr, &(*close)[i].hadith, &(*close)[i].matchedKeys});
  }
  UiContext* c = &ctx_;
  resultList_.reset(
      items->size(),
      [c, items, results, close, missing, didYouMean, query, correctedQuery](std::size_t i) -> Gtk::Widget* {
        const Item& item = (*items)[i];
        if (item.heading != nullptr) return makeListHeading(item.heading);
        HadithCard* card = HadithCard::makeManaged(*c, *item.record, item.corrected ? correctedQuery : query);
        if (item.stems != nullptr) card->setStemHighlight(*item.stems);
        return card;
      },
      [c, items](std::size_t i, int width) {
        const Item& item = (*items)[i];
        if (item.heading != nullptr) return kListHeadingHeight;
        return estimateHadithCardHeight(*item.record, c->settings.fontSize(), c->settings.showSanadInResults(), width);
      },
      // The next keystroke mostly finds the same hadiths again: their cards only change the
      // highlighted words. A heading is kept by its text (ids are positive). Each of these
      // holds the vectors the items point into.
      [items, results, close, missing, didYouMean](std::size_t i) -> std::int64_t {
        const Item& item = (*items)[i];
        if (item.heading == missing->c_str()) return -3;
        if (item.heading == didYouMean->c_str()) return -4;
        if (item.heading != nullptr) return item.heading == kReferenceHeading ? -1 : -2;
        return item.record->id;
      },
      [items, results, close, query, correctedQuery](Gtk::Widget& w, std::size_t i) {
        const Item& item = (*items)[i];
        if (auto* card = dynamic_cast<HadithCard*>(&w)) {
          card->setHighlight(item.corrected ? correctedQuery : query,
                             item.stems != nullptr ? *item.stems : std::vector<std::string>{});
        }
      });
  cardsGeneration_ = model_.generation();
  cardsQuery_ = query;
}

void SearchScreen::clearCards() {
  resultList_.clear();
  cardsGeneration_ = kNoCards;
  cardsQuery_.clear();
}

std::unique_ptr<Gtk::Widget> makeSearchScreen(UiContext& ctx, FocusNode& searchFocus) {
  return std::make_unique<SearchScreen>(ctx, searchFocus);
}

}  // namespace nurvel::ui
