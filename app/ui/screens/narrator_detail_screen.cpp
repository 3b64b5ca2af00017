/*
 * Builds a narrator's page: a card with the name, tier badge, verdicts, biographical fields and
 * counts, then teacher and student chips, a foldable biography and, for anyone but the Prophet ﷺ,
 * a filterable list of his hadiths. NarratorDetailModel does every database read in its
 * constructor and turns the results into texts and chip lists through static functions that need
 * no display. NarratorDetailScreen packs widgets from those in a fixed order. After construction
 * only the hadith list is read again, through setCollectionFilter when a filter chip is tapped.
 * The hadith cards are built after the first frame from an idle callback, or at once when
 * builtHadithCards asks for them.
 */
#include "ui/screens/narrator_detail_screen.h"

#include <glibmm/main.h>
#include <gtkmm/separator.h>

#include "core/theme.h"
#include "data/nurvel_db.h"
#include "ui/widgets/hadith_card.h"
#include "ui/widgets/isnad_tree_view.h"
#include "ui/widgets/rich_text.h"

namespace nurvel::ui {
namespace {

constexpr const char* kHadithsHeading = "الأحاديث التي رواها";
constexpr const char* kBiographyHeading = "الترجمة";
constexpr const char* kShowFullBiography = "عرض الترجمة كاملة";
constexpr const char* kFoldBiography = "طي الترجمة";
constexpr const char* kVerdictLabel = "قال ابن حجر: ";
constexpr const char* kDhahabiLabel = "وقال الذهبي في الكاشف: ";
// With no verdict from al-Dhahabi, this lead (bold) and kDhahabiSilent (plain) read as one
// sentence.
constexpr const char* kDhahabiSilentLead = "وذكره الذهبي في الكاشف";
constexpr const char* kDhahabiSilent = " ولم يحكم عليه";
// A biography without paragraph breaks is cut after the first sentence ending past this many
// bytes (about three lines of Arabic), and in any case near kBioLeadMax.
constexpr std::size_t kBioLeadMin = 240;
// Also the reach of a paragraph break: a first newline beyond this byte offset is treated as if
// there were none.
constexpr std::size_t kBioLeadMax = 900;
// The widest the page's column grows, in pixels.
constexpr int kMaxWidth = 820;

// The label is managed, so the container it is packed into owns it.
Gtk::Label* sectionTitle(const char* text) {
  auto* l = Gtk::make_managed<Gtk::Label>(text);
  l->get_style_context()->add_class("narrator-section-title");
  l->set_xalign(0);
  l->set_line_wrap(true);
  l->set_margin_top(8);
  return l;
}

}  // namespace

std::unique_ptr<Page> makeNarratorDetailScreen(UiContext& ctx, const NarratorRecord& narrator) {
  return std::make_unique<NarratorDetailScreen>(ctx, narrator);
}

// --- Model -----------------------------------------------------------------------------------

NarratorDetailModel::NarratorDetailModel(NurvelDatabase& db, NarratorRecord narrator)
    : db_(db), narrator_(std::move(narrator)) {
  // All of the model's reads happen here; hadiths_ is read under the current filter_, and only
  // setCollectionFilter reads anything again later.
  teachers_ = db_.getNarratorTeachers(narrator_.id);
  students_ = db_.getNarratorStudents(narrator_.id);
  counts_ = db_.getNarratorCollectionCounts(narrator_.id);
  scope_ = chainScope(db_.getCollections());
  hadiths_ = db_.getNarratorHadiths(narrator_.id, filter_);
  // reach_ is read only for the Prophet ﷺ, and buildCard asks for it only in that case.
  if (isProphet()) reach_ = db_.getNarratorReach(narrator_.id);
  dhahabi_ = db_.getNarratorDhahabi(narrator_.id);
}

// Only the hadith list is re-read; counts, teachers and students stay as loaded, so the filter
// chips keep the same set and order.
void NarratorDetailModel::setCollectionFilter(std::optional<std::int64_t> collection) {
  filter_ = collection;
  hadiths_ = db_.getNarratorHadiths(narrator_.id, filter_);
}

// A non-empty shuhra wins over displayNameAr.
std::string NarratorDetailModel::knownName(const NarratorRecord& n) {
  if (n.shuhraAr && !n.shuhraAr->empty()) return *n.shuhraAr;
  return n.displayNameAr;
}

// Gives nothing when nameAr is empty or equals the name already shown as the heading, so the card
// never prints the same name twice.
std::optional<std::string> NarratorDetailModel::fullName(const NarratorRecord& n) {
  if (n.nameAr.empty() || n.nameAr == knownName(n)) return std::nullopt;
  return n.nameAr;
}

std::optional<std::string> NarratorDetailModel::verdictLine(const NarratorRecord& n) {
  if (!n.gradeAr || n.gradeAr->empty()) return std::nullopt;
  return n.gradeAr;
}

// Three cases: no row gives no line; a row with an empty or absent verdict gives the silent pair;
// otherwise the label and the verdict.
std::optional<NarratorDetailModel::DhahabiLine> NarratorDetailModel::dhahabiLine(const std::optional<DhahabiVerdict>& d) {
  if (!d) return std::nullopt;
  if (!d->verdictAr || d->verdictAr->empty()) return DhahabiLine{kDhahabiSilentLead, kDhahabiSilent};
  return DhahabiLine{kDhahabiLabel, *d->verdictAr};
}

// For example, a newline at byte 120 gives cut 120 and the first paragraph without an ellipsis.
// With no newline before 900, a full stop at 300 followed by a space gives cut 301, the lead
// trimmed to end at the stop, then " …". Without such a stop, a text over 900 bytes is cut at the
// last space at or before 900. A shorter text, or one with no space there, is returned whole.
NarratorDetailModel::BioLead NarratorDetailModel::bioLead(const std::string& bio) {
  const std::size_t newline = bio.find('\n');
  std::size_t cut = newline;
  if (cut == std::string::npos || cut > kBioLeadMax) {
    // One block: the end of the first sentence past kBioLeadMin, else the last space before
    // kBioLeadMax (spaces and full stops are single bytes, so the cut never splits a letter).
    cut = std::string::npos;
    for (std::size_t i = bio.find('.', kBioLeadMin); i != std::string::npos && i < kBioLeadMax; i = bio.find('.', i + 1)) {
      if (i + 1 == bio.size() || bio[i + 1] == ' ') {
        cut = i + 1;
        break;
      }
    }
    if (cut == std::string::npos && bio.size() > kBioLeadMax) cut = bio.rfind(' ', kBioLeadMax);
  }
  // A cut at or past the end would hide nothing, so the whole text is returned, marked as not
  // truncated.
  if (cut == std::string::npos || cut >= bio.size()) return {bio, false};
  std::string lead = bio.substr(0, cut);
  while (!lead.empty() && (lead.back() == ' ' || lead.back() == '\n')) lead.pop_back();
  // A cut at the paragraph break gets no ellipsis; every other cut does.
  if (newline != cut) lead += " …";
  return {lead, true};
}

// Gives "الصحيحين" only when every slug is bukhari, muslim or riyad (an empty list included); any
// other slug gives the wider phrase.
std::string NarratorDetailModel::chainScope(const std::vector<CollectionInfo>& collections) {
  for (const CollectionInfo& c : collections) {
    if (c.slug != "bukhari" && c.slug != "muslim" && c.slug != "riyad") return "دواوين السنة";
  }
  return "الصحيحين";
}

std::string NarratorDetailModel::teachersHeading(const std::string& scope) { return "الشيوخ (روى عنهم في " + scope + ")"; }

// For the Prophet ﷺ the students are named as Companions, and the heading takes a different
// sentence.
std::string NarratorDetailModel::studentsHeading(const std::string& scope, bool prophet) {
  return prophet ? "الصحابة الذين رووا عنه ﷺ في " + scope : "التلاميذ (رووا عنه في " + scope + ")";
}

std::string NarratorDetailModel::reachLine(const NarratorReach& reach, const std::string& scope) {
  return "تنتهي إليه ﷺ " + std::to_string(reach.chainCount) + " رواية في " + scope + "، يرويها عنه " +
         std::to_string(reach.studentCount) + " من الصحابة";
}

// The fields come out in this fixed order. Only has_value is checked, so a present but empty
// string still yields a field.
std::vector<NarratorDetailModel::BioField> NarratorDetailModel::bioFields(const NarratorRecord& n) {
  const std::pair<const char*, const std::optional<std::string>*> fields[] = {
      {"الطبقة", &n.tabaqaAr}, {"الوفاة", &n.deathHijri}, {"الكنية", &n.kunyaAr}, {"النسب", &n.nasabAr},
      {"اللقب", &n.laqabAr},   {"المولد", &n.birthHijri}, {"البلد", &n.cityAr},
  };
  std::vector<BioField> out;
  for (const auto& [label, value] : fields) {
    if (value->has_value()) out.push_back({label, **value});
  }
  return out;
}

std::optional<std::string> NarratorDetailModel::bioText(const NarratorRecord& n) {
  // Also hidden when it is identical to gradeAr, which the verdict line already shows.
  if (!n.bioAr || n.bioAr->empty() || n.bioAr == n.gradeAr) return std::nullopt;
  return n.bioAr;
}

// The first chip is the row's stored total; then one chip per collection with a positive count, in
// the order of counts.
std::vector<std::string> NarratorDetailModel::countChipTexts(const NarratorRecord& n,
                                                            const std::vector<NarratorCollectionCount>& counts) {
  std::vector<std::string> out{"المجموع: " + std::to_string(n.hadithCountTotal)};
  for (const NarratorCollectionCount& c : counts) {
    if (c.hadithCount > 0) {
      out.push_back(collectionShortName(c.collectionSlug, c.collectionTitleAr) + ": " + std::to_string(c.hadithCount));
    }
  }
  return out;
}

// The "all" chip comes first with no collection and is selected when no filter is set. The rest
// follow counts' order and skip counts of zero or less, and selectFilter relies on that order
// staying the same between calls.
std::vector<NarratorDetailModel::FilterChip> NarratorDetailModel::filterChips(
    const NarratorRecord& n, const std::vector<NarratorCollectionCount>& counts, std::optional<std::int64_t> filter) {
  std::vector<FilterChip> out;
  out.push_back({std::nullopt, "الكل (" + std::to_string(n.hadithCountTotal) + ")", !filter.has_value()});
  for (const NarratorCollectionCount& c : counts) {
    if (c.hadithCount <= 0) continue;
    out.push_back({c.collectionId,
                   collectionShortName(c.collectionSlug, c.collectionTitleAr) + " (" + std::to_string(c.hadithCount) + ")",
                   filter == c.collectionId});
  }
  return out;
}

std::string NarratorDetailModel::relationChipText(const NarratorRelation& r) {
  return r.displayNameAr + " (" + std::to_string(r.occurrenceCount) + ")";
}

// The first kRelationChipLimit relations in the given order; the min keeps a shorter list from
// running past its end.
std::vector<NarratorRelation> NarratorDetailModel::shownRelations(const std::vector<NarratorRelation>& all) {
  return {all.begin(), all.begin() + std::min(all.size(), kRelationChipLimit)};
}

// --- Page ------------------------------------------------------------------------------------

NarratorDetailScreen::NarratorDetailScreen(UiContext& ctx, NarratorRecord narrator)
    : Page(ctx, narrator.displayNameAr),
      model_(ctx.db, std::move(narrator)),
      column_(kMaxWidth),
      list_(Gtk::ORIENTATION_VERTICAL, 12),
      bioWrap_(16, 8),
      filterWrap_(8, 6),
      cardsBox_(12) {
  list_.set_margin_start(16);
  list_.set_margin_end(16);
  list_.set_margin_top(16);
  list_.set_margin_bottom(24);

  // Each build step packs into list_ in turn, so the order of these calls is the order of the
  // page.
  buildCard();
  buildRelations(NarratorDetailModel::teachersHeading(model_.chainScope()), model_.teachers(), teacherChips_);
  buildRelations(NarratorDetailModel::studentsHeading(model_.chainScope(), model_.isProphet()), model_.students(),
                 studentChips_);
  buildBiography();
  // The Prophet ﷺ is where chains end, not a transmitter with hadiths of his own to list.
  if (!model_.isProphet()) {
    list_.pack_start(*sectionTitle(kHadithsHeading), Gtk::PACK_SHRINK);
    list_.pack_start(filterWrap_, Gtk::PACK_SHRINK);
    buildFilterChips();
    list_.pack_start(cardsBox_, Gtk::PACK_SHRINK);
  }

  column_.add(list_);
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.add(column_);
  // Lets cardsBox_ build the remaining cards as they scroll into view.
  cardsBox_.attachScroller(scroller_);
  body().pack_start(scroller_, Gtk::PACK_EXPAND_WIDGET);
  trackScroll(scroller_);
  show_all();
  // The hadiths are read now; their cards come just after the page's first frame. They sit
  // below the narrator card and the relation chips, mostly out of view, and a card costs more
  // than all the rest of the page, so the page appears at once and the cards a moment later.
  firstFrame_ = signal_draw().connect(
      [this](const Cairo::RefPtr<Cairo::Context>&) {
        firstFrame_.disconnect();
        cardsIdle_ = Glib::signal_idle().connect([this] {
          ensureHadithCards();
          return false;
        });
        return false;
      },
      true);
}

// Disconnecting here keeps a pending first-frame or idle callback from running on a destroyed
// page.
NarratorDetailScreen::~NarratorDetailScreen() {
  firstFrame_.disconnect();
  cardsIdle_.disconnect();
}

// A direct call from builtHadithCards cancels the pending first-frame and idle callbacks, so the
// cards are not built twice.
void NarratorDetailScreen::ensureHadithCards() {
  if (cardsBuilt_) return;
  firstFrame_.disconnect();
  cardsIdle_.disconnect();
  buildHadiths();
}

void NarratorDetailScreen::buildCard() {
  const NarratorRecord& n = model_.narrator();
  auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
  card->get_style_context()->add_class("card");
  card->get_style_context()->add_class("narrator-card");

  auto* head = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  auto* name = Gtk::make_managed<Gtk::Label>();
  RunStyle nameStyle;
  nameStyle.family = themeFontFamily();
  nameStyle.sizePx = 21;
  nameStyle.weight = 700;
  nameStyle.lineHeight = 1.5;
  setStyledText(*name, NarratorDetailModel::knownName(n), nameStyle);
  name->get_style_context()->add_class("narrator-name");
  name->set_xalign(0);
  name->set_line_wrap(true);
  name->set_selectable(true);
  name->set_can_focus(false);
  head->pack_start(*name, Gtk::PACK_EXPAND_WIDGET);
  // The badge's text and CSS class both follow gradeTier.
  auto* badge = Gtk::make_managed<Gtk::Label>(gradeTierLabelAr(n.gradeTier));
  badge->get_style_context()->add_class("tier-badge");
  badge->get_style_context()->add_class(tierCssClass(n.gradeTier));
  badge->set_valign(Gtk::ALIGN_CENTER);
  head->pack_start(*badge, Gtk::PACK_SHRINK);
  card->pack_start(*head, Gtk::PACK_SHRINK);

  // WRAP_WORD_CHAR lets a long unbroken name break inside a word instead of widening the card.
  auto plainLabel = [](const std::string& text, const char* cssClass) {
    auto* l = Gtk::make_managed<Gtk::Label>(text);
    l->get_style_context()->add_class(cssClass);
    l->set_xalign(0);
    l->set_line_wrap(true);
    l->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    l->set_selectable(true);
    l->set_can_focus(false);
    return l;
  };
  if (auto full = NarratorDetailModel::fullName(n)) {
    fullName_ = plainLabel(*full, "narrator-full-name");
    card->pack_start(*fullName_, Gtk::PACK_SHRINK);
  }
  if (auto verdict = NarratorDetailModel::verdictLine(n)) {
    verdict_ = plainLabel("", "narrator-verdict");
    RunStyle base;
    base.family = themeFontFamily();
    base.sizePx = 17;
    base.lineHeight = 1.6;
    RunStyle bold;
    bold.weight = 700;
    // The label run is flagged to take the bold style over base; the verdict run keeps base alone.
    setRichText(*verdict_, {TextRun{kVerdictLabel, true}, TextRun{*verdict, false}}, base, bold);
    card->pack_start(*verdict_, Gtk::PACK_SHRINK);
  }
  if (auto said = NarratorDetailModel::dhahabiLine(model_.dhahabi())) {
    dhahabi_ = plainLabel("", "narrator-verdict");
    RunStyle base;
    base.family = themeFontFamily();
    base.sizePx = 17;
    base.lineHeight = 1.6;
    RunStyle bold;
    bold.weight = 700;
    setRichText(*dhahabi_, {TextRun{said->lead, true}, TextRun{said->said, false}}, base, bold);
    card->pack_start(*dhahabi_, Gtk::PACK_SHRINK);
  }

  // bioWrap_ is a member, so buildBioFields can refill it later without rebuilding the card.
  card->pack_start(bioWrap_, Gtk::PACK_SHRINK);
  buildBioFields();

  if (model_.isProphet()) {
    // His row counts no hadiths of his own (the counts follow transmitters); what there is to
    // say is how many reports end with him.
    reach_ = plainLabel(NarratorDetailModel::reachLine(model_.reach(), model_.chainScope()), "narrator-reach");
    card->pack_start(*reach_, Gtk::PACK_SHRINK);
  } else {
    // Count chips only for transmitters; the Prophet's card shows the reach line instead.
    auto* counts = Gtk::make_managed<WrapRow>(8, 8);
    for (const auto& text : NarratorDetailModel::countChipTexts(n, model_.collectionCounts())) {
      auto* chip = Gtk::make_managed<Gtk::Label>(text);
      chip->get_style_context()->add_class("narrator-count-chip");
      counts->append(*chip);
      countChips_.push_back(chip);
    }
    card->pack_start(*counts, Gtk::PACK_SHRINK);
  }
  list_.pack_start(*card, Gtk::PACK_SHRINK);
}

// Nothing is packed, not even the heading, when bioText gives no text. The toggle button exists
// only when bioLead reports a cut, and showBiography fills the label according to bioExpanded_.
void NarratorDetailScreen::buildBiography() {
  const auto text = NarratorDetailModel::bioText(model_.narrator());
  if (!text) return;
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  box->get_style_context()->add_class("card");
  box->get_style_context()->add_class("narrator-bio-card");
  list_.pack_start(*sectionTitle(kBiographyHeading), Gtk::PACK_SHRINK);
  bioText_ = Gtk::make_managed<Gtk::Label>();
  bioText_->get_style_context()->add_class("narrator-bio");
  bioText_->set_xalign(0);
  bioText_->set_line_wrap(true);
  bioText_->set_selectable(true);
  bioText_->set_can_focus(false);
  box->pack_start(*bioText_, Gtk::PACK_SHRINK);
  if (NarratorDetailModel::bioLead(*text).truncated) {
    bioToggle_ = Gtk::make_managed<Gtk::Button>(kShowFullBiography);
    bioToggle_->get_style_context()->add_class("outlined-button");
    bioToggle_->get_style_context()->add_class("bio-toggle");
    bioToggle_->set_halign(Gtk::ALIGN_START);
    bioToggle_->signal_clicked().connect([this] { toggleBiography(); });
    box->pack_start(*bioToggle_, Gtk::PACK_SHRINK);
  }
  list_.pack_start(*box, Gtk::PACK_SHRINK);
  showBiography();
}

void NarratorDetailScreen::showBiography() {
  const auto text = NarratorDetailModel::bioText(model_.narrator());
  if (!text || !bioText_) return;
  RunStyle bioStyle;
  bioStyle.family = themeFontFamily();
  bioStyle.sizePx = 16;
  bioStyle.lineHeight = 1.7;
  setStyledText(*bioText_, bioExpanded_ ? *text : NarratorDetailModel::bioLead(*text).text, bioStyle);
  // bioToggle_ is null for a biography that fits, so only the text is set then.
  if (bioToggle_) bioToggle_->set_label(bioExpanded_ ? kFoldBiography : kShowFullBiography);
}

void NarratorDetailScreen::toggleBiography() {
  bioExpanded_ = !bioExpanded_;
  showBiography();
}

// Clearing first keeps repeated calls from onSettingsChanged from adding the same fields twice.
void NarratorDetailScreen::buildBioFields() {
  bioWrap_.clear();
  bioLabels_.clear();
  const auto fields = NarratorDetailModel::bioFields(model_.narrator());
  bioWrap_.set_visible(!fields.empty());
  if (fields.empty()) {
    // no_show_all keeps the later show_all calls from making the empty wrap visible again.
    bioWrap_.set_no_show_all(true);
    return;
  }
  // The primary colour of the current theme mode goes into the labels' text attributes, so the
  // labels must be rebuilt when the theme changes.
  const ColorScheme scheme = AppThemes::forMode(ctx().settings.themeMode()).scheme;
  RunStyle base;
  base.family = themeFontFamily();
  base.sizePx = 15.5;
  RunStyle labelStyle;
  labelStyle.weight = 700;
  labelStyle.foreground = scheme.primary;
  for (const auto& f : fields) {
    auto* l = Gtk::make_managed<Gtk::Label>();
    setRichText(*l, {TextRun{f.label + ": ", true}, TextRun{f.value, false}}, base, labelStyle);
    l->set_xalign(0);
    l->set_line_wrap(true);
    bioWrap_.append(*l);
    bioLabels_.push_back(l);
  }
}

// An empty list adds nothing. The chip's click captures the narrator id by value, so it does not
// depend on the relation list outliving the page.
void NarratorDetailScreen::buildRelations(const std::string& heading, const std::vector<NarratorRelation>& all,
                                          std::vector<Chip*>& out) {
  if (all.empty()) return;
  list_.pack_start(*sectionTitle(heading.c_str()), Gtk::PACK_SHRINK);
  auto* wrap = Gtk::make_managed<WrapRow>(8, 8);
  for (const auto& r : NarratorDetailModel::shownRelations(all)) {
    auto* chip = Gtk::make_managed<Chip>(Chip::Kind::action, NarratorDetailModel::relationChipText(r));
    const std::int64_t id = r.id;
    chip->signal_clicked().connect([this, id] { openNarrator(id); });
    wrap->append(*chip);
    out.push_back(chip);
  }
  list_.pack_start(*wrap, Gtk::PACK_SHRINK);
}

void NarratorDetailScreen::buildFilterChips() {
  // The set of chips depends only on the narrator's counts; a filter change only moves the
  // selection (and never destroys the chip whose click is being handled).
  for (const auto& f : NarratorDetailModel::filterChips(model_.narrator(), model_.collectionCounts(), model_.collectionFilter())) {
    auto* chip = Gtk::make_managed<Chip>(Chip::Kind::filter, f.text);
    chip->setSelected(f.selected);
    const auto collection = f.collection;
    // The collection is captured by value; a click only moves the selection and rebuilds the
    // cards.
    chip->signal_clicked().connect([this, collection] { selectFilter(collection); });
    filterWrap_.append(*chip);
    filterChips_.push_back(chip);
  }
}

// cardsBuilt_ is set before building, so a still-pending idle callback finds it set and does
// nothing.
void NarratorDetailScreen::buildHadiths() {
  cardsBuilt_ = true;
  // Up to 80 cards: those in view are built now, the others as the page scrolls or idles.
  auto hadiths = std::make_shared<const std::vector<HadithRecord>>(model_.hadiths());
  UiContext* c = &ctx();
  cardsBox_.reset(
      hadiths->size(),
      [c, hadiths](std::size_t i) -> Gtk::Widget* { return HadithCard::makeManaged(*c, (*hadiths)[i], ""); },
      [c, hadiths](std::size_t i, int width) {
        // The height estimate follows the current font size and the show-sanad setting, at the
        // width cardsBox_ passes in.
        return estimateHadithCardHeight((*hadiths)[i], c->settings.fontSize(), c->settings.showSanadInResults(), width);
      });
}

// Forces the cards to exist first; any index whose widget is not a HadithCard is left out.
std::vector<HadithCard*> NarratorDetailScreen::builtHadithCards() {
  ensureHadithCards();
  std::vector<HadithCard*> out;
  for (std::size_t i = 0; i < cardsBox_.size(); ++i) {
    if (auto* card = dynamic_cast<HadithCard*>(cardsBox_.widgetAt(i))) out.push_back(card);
  }
  return out;
}

void NarratorDetailScreen::selectFilter(std::optional<std::int64_t> collection) {
  model_.setCollectionFilter(collection);
  const auto chips = NarratorDetailModel::filterChips(model_.narrator(), model_.collectionCounts(), model_.collectionFilter());
  // The recomputed chips line up with filterChips_ by index, since the set and order of chips do
  // not change between calls.
  for (std::size_t i = 0; i < chips.size() && i < filterChips_.size(); ++i) filterChips_[i]->setSelected(chips[i].selected);
  // Rebuilds the cards directly, without the cardsBuilt_ check, so the list follows the new filter
  // even after the first build.
  buildHadiths();
}

void NarratorDetailScreen::openNarrator(std::int64_t narratorId) {
  auto narrator = ctx().db.getNarratorById(narratorId);
  // A narrator id with no row leaves the tap without effect.
  if (!narrator) return;
  ctx().nav.push(makeNarratorDetailScreen(ctx(), *narrator));
}

void NarratorDetailScreen::onSettingsChanged() {
  // The hadith cards follow the store by themselves; only the biography labels carry a
  // theme colour in their text attributes.
  buildBioFields();
  // The new labels start hidden, so they are shown here; an empty wrap stays hidden because of
  // no_show_all.
  bioWrap_.show_all();
}

}  // namespace nurvel::ui
