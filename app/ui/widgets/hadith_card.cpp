/*
 * Builds the hadith result card and the factory that connects it to navigation and the database.
 * The constructor lays out the reference chip, lead verdict, icon actions, book and bab line,
 * sanad, matn, badges and a row of parallel places. rebuild() then applies the font size, theme,
 * sanad preference and bookmark state, and runs again on each settings notice. makeManaged
 * supplies the tap, isnad, citation-grade and parallel callbacks. setParallels fills the places
 * row, and setHighlight reapplies only the matn when the query or stem keys change.
 */
#include "ui/widgets/hadith_card.h"

#include <algorithm>
#include <memory>

#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gdk/gdkkeysyms.h>
#include <gdkmm/general.h>
#include <gdkmm/pixbuf.h>
#include <gtkmm/clipboard.h>

#include "core/arabic_norm.h"
#include "core/arabic_stem.h"
#include "core/preferences_store.h"
#include "core/reading_history.h"
#include "core/theme.h"
#include "data/citation.h"
#include "data/nurvel_db.h"
#include "ui/navigator.h"
#include "ui/screens/hadith_detail_screen.h"
#include "ui/screens/isnad_tree_screen.h"
#include "ui/widgets/accessible.h"
#include "ui/widgets/database_error_view.h"
#include "ui/widgets/pill.h"
#include "ui/widgets/rich_text.h"
#include "ui/widgets/snack_bar.h"

namespace nurvel::ui {
namespace {

// The book, and the bab where there is one: a long bab is cut at a word so the card keeps
// its shape (the hadith page shows it whole).
std::string bookAndBab(const HadithRecord& r) {
  // Measured in UTF-16 units, the same unit utf16Prefix cuts by.
  constexpr std::size_t kBabUnits = 90;
  if (!r.babAr || r.babAr->empty()) return r.bookTitleAr;
  std::string bab = *r.babAr;
  if (utf16Length(bab) > kBabUnits) {
    std::string cut(utf16Prefix(bab, kBabUnits));
    // The cut moves back to the last space only when that space lies past half the cut's byte
    // length, so a bab with no late space keeps its full 90 units. For example, a 120-unit bab is
    // cut to 90 units, trimmed at its last late space, and ends with an ellipsis.
    if (std::size_t space = cut.rfind(' '); space != std::string::npos && space > cut.size() / 2) cut.resize(space);
    bab = cut + "…";
  }
  return r.bookTitleAr + " — " + bab;
}

constexpr const char* kCopiedText = "تم نسخ الحديث مع مصدره";
constexpr std::chrono::milliseconds kCopiedDuration{2000};

void setupIconButton(Gtk::Button& button, Gtk::Image& icon, const char* iconName, int size,
                     const char* tooltip) {
  icon.set_from_icon_name(iconName, Gtk::ICON_SIZE_BUTTON);
  icon.set_pixel_size(size);
  button.add(icon);
  button.set_relief(Gtk::RELIEF_NONE);
  // Clicking an action does not take the keyboard focus.
  button.set_focus_on_click(false);
  button.set_valign(Gtk::ALIGN_CENTER);
  setTooltipAndName(button, tooltip);
  button.get_style_context()->add_class("icon-button");
  button.get_style_context()->add_class("card-action");
}

// The icon theme has no filled bookmark, so the bookmarked state is drawn here: a solid
// bookmark in the given colour, at the pixel size of the outlined icon.
Glib::RefPtr<Gdk::Pixbuf> filledBookmark(int size, std::uint32_t argb) {
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, size, size);
  auto cr = Cairo::Context::create(surface);
  // For example, size 21 scales by 1.3125, so the 16-unit path fills the 21-pixel square.
  const double s = size / 16.0;  // drawn on the 16-unit grid of symbolic icons
  cr->scale(s, s);
  // Unpacks ARGB bytes into Cairo's 0..1 channels; for example, 0xFF336699 gives red 0.2, green
  // 0.4, blue 0.6 and alpha 1.0.
  cr->set_source_rgba(((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                      ((argb >> 24) & 0xFF) / 255.0);
  // The outline has a rounded top and runs down both sides to a notch whose point is at (8, 11.2).
  cr->move_to(4.5, 1.0);
  cr->line_to(11.5, 1.0);
  cr->curve_to(12.6, 1.0, 13.0, 1.4, 13.0, 2.5);
  cr->line_to(13.0, 15.0);
  cr->line_to(8.0, 11.2);
  cr->line_to(3.0, 15.0);
  cr->line_to(3.0, 2.5);
  cr->curve_to(3.0, 1.4, 3.4, 1.0, 4.5, 1.0);
  cr->close_path();
  cr->fill();
  // Copies the drawn surface into a pixbuf so the image widget can show it.
  return Gdk::Pixbuf::create(surface, 0, 0, size, size);
}

}  // namespace

HadithCard::HadithCard(HadithRecord record, AppSettings& settings, std::string query,
                       std::optional<bool> showSanad, std::function<void()> onTap,
                       std::function<void()> onOpenIsnad)
    : TappableCard(std::move(onTap)),
      record_(std::move(record)),
      settings_(settings),
      query_(std::move(query)),
      showSanad_(showSanad),
      onOpenIsnad_(std::move(onOpenIsnad)),
      card_(Gtk::ORIENTATION_VERTICAL, 10),
      header_(Gtk::ORIENTATION_HORIZONTAL, 8),
      refChip_(Gtk::ORIENTATION_HORIZONTAL, 0),
      verdictBox_(Gtk::ORIENTATION_HORIZONTAL, 0),
      actions_(Gtk::ORIENTATION_HORIZONTAL, 0),
      sanadBox_(Gtk::ORIENTATION_VERTICAL, 0),
      badges_(8),
      places_(6) {
  get_style_context()->add_class("hadith-card-tap");
  // The lead verdict is part of what a screen reader says first, as it is what the eye sees.
  setAccessibleName(cardAccessibleName(record_.collectionTitleAr + " " + record_.hadithNumber +
                                           (record_.leadGrade ? "، " + verdictText(*record_.leadGrade) : ""),
                                       record_.matnAr));

  card_.get_style_context()->add_class("card");
  card_.get_style_context()->add_class("hadith-card");

  // Header: reference chip at the start side, actions at the end side.
  refChip_.get_style_context()->add_class("ref-chip");
  // The chip's colour class comes from collectionClass, falling back to "other" for collections
  // without their own colour.
  refChip_.get_style_context()->add_class(collectionClass(record_.collectionSlug));
  refChip_.set_valign(Gtk::ALIGN_CENTER);
  refChip_.set_halign(Gtk::ALIGN_START);
  reference_.set_text(record_.collectionTitleAr + " • " + record_.hadithNumber);
  reference_.set_line_wrap(true);
  reference_.set_xalign(0);
  refChip_.pack_start(reference_, Gtk::PACK_SHRINK);
  header_.pack_start(refChip_, Gtk::PACK_SHRINK);

  // The lead verdict beside the reference, on one line: a long one is cut, and the page lists
  // them all with the source's own words.
  verdictBox_.get_style_context()->add_class("verdict");
  verdictBox_.set_valign(Gtk::ALIGN_CENTER);
  verdict_.set_ellipsize(Pango::ELLIPSIZE_END);
  verdict_.set_xalign(0);
  verdictBox_.pack_start(verdict_, Gtk::PACK_SHRINK);
  if (record_.leadGrade) {
    const HadithGrade& g = *record_.leadGrade;
    verdictBox_.get_style_context()->add_class(gradeCssClass(g.gradeClass));
    verdict_.set_text(verdictText(g));
    // The tooltip is set only when at least one source is given; it reads "scholar source: grade
    // source".
    if (!g.scholarSource.empty() || !g.gradeSource.empty()) {
      verdictBox_.set_tooltip_text(g.scholarSource + ": " + g.gradeSource);
    }
  }
  header_.pack_start(verdictBox_, Gtk::PACK_SHRINK);

  setupIconButton(isnadButton_, isnadIcon_, "network-wired-symbolic", 20, "شجرة السند");
  setupIconButton(copyButton_, copyIcon_, "edit-copy-symbolic", 20, "نسخ الحديث مع التخريج");
  setupIconButton(bookmarkButton_, bookmarkIcon_, "bookmark-new-symbolic", 21, "حفظ");
  isnadButton_.signal_clicked().connect([this]() {
    if (onOpenIsnad_) onOpenIsnad_();
  });
  copyButton_.signal_clicked().connect([this]() { copyToClipboard(); });
  bookmarkButton_.signal_clicked().connect([this]() {
    // The bookmark is toggled in the store; the icon changes later, when the store's notice
    // reaches rebuild().
    writeSettingFrom(*this, [this]() { settings_.toggleBookmark(record_.id); });
  });
  actions_.pack_start(isnadButton_, Gtk::PACK_SHRINK);
  actions_.pack_start(copyButton_, Gtk::PACK_SHRINK);
  actions_.pack_start(bookmarkButton_, Gtk::PACK_SHRINK);
  actions_.set_valign(Gtk::ALIGN_START);
  header_.pack_end(actions_, Gtk::PACK_SHRINK);
  card_.pack_start(header_, Gtk::PACK_SHRINK);

  bookTitle_.set_text(bookAndBab(record_));
  bookTitle_.get_style_context()->add_class("card-book-title");
  bookTitle_.set_xalign(0);
  bookTitle_.set_line_wrap(true);
  card_.pack_start(bookTitle_, Gtk::PACK_SHRINK);

  sanadBox_.get_style_context()->add_class("sanad-box");
  sanad_.get_style_context()->add_class("sanad-text");
  sanad_.set_selectable(true);
  sanad_.set_line_wrap(true);
  sanad_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  sanad_.set_xalign(0);
  sanad_.set_justify(Gtk::JUSTIFY_LEFT);
  sanad_.set_can_focus(false);
  sanadBox_.pack_start(sanad_, Gtk::PACK_SHRINK);
  card_.pack_start(sanadBox_, Gtk::PACK_SHRINK);

  matn_.get_style_context()->add_class("matn-text");
  matn_.set_line_wrap(true);
  matn_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  matn_.set_xalign(0);
  matn_.set_justify(Gtk::JUSTIFY_LEFT);
  card_.pack_start(matn_, Gtk::PACK_SHRINK);

  card_.pack_start(badges_, Gtk::PACK_SHRINK);
  buildBadges();
  places_.get_style_context()->add_class("parallel-places");
  card_.pack_start(places_, Gtk::PACK_SHRINK);

  add(card_);
  show_all();
  // show_all() has already shown every child. Marking the optional parts no-show-all stops a later
  // show_all from a parent from revealing them, and their visibility is set explicitly below.
  sanadBox_.set_no_show_all(true);
  isnadButton_.set_no_show_all(true);
  badges_.set_no_show_all(true);
  places_.set_no_show_all(true);
  // The places row stays hidden until setParallels fills it.
  places_.set_visible(false);
  verdictBox_.set_no_show_all(true);
  verdictBox_.set_visible(record_.leadGrade.has_value());
  isnadButton_.set_visible(record_.hasTree);
  badges_.set_visible(badgesShown());
  // Runs before the watch is installed, so the sanad, matn and bookmark are correct from the
  // start.
  rebuild();
  watch_.watch(settings_, [this]() { rebuild(); });
}

Glib::RefPtr<Gdk::Pixbuf> HadithCard::filledBookmarkIcon(int size, std::uint32_t argb) {
  return filledBookmark(size, argb);
}

HadithCard* HadithCard::makeManaged(UiContext& ctx, const HadithRecord& record, const std::string& query,
                                    std::optional<bool> showSanad) {
  UiContext* c = &ctx;
  // The search a tap records is the card's query at the time of the tap: a result list hands
  // its cards over to the next keystroke's list.
  auto self = std::make_shared<HadithCard*>(nullptr);
  auto* card = Gtk::make_managed<HadithCard>(
      record, ctx.settings, query, showSanad,
      [c, record, self]() {
        // A result opened from a search makes that search worth finding again.
        try {
          // A failed write of the search history is ignored, so the tap still opens the hadith
          // page.
          ReadingHistory(c->settings.prefs()).recordSearch((*self)->query());
        } catch (const PreferencesWriteError&) {
        }
        c->nav.push(makeHadithDetailScreen(*c, record));
      },
      [c, record]() { c->nav.push(makeIsnadTreeScreen(*c, record)); });
  *self = card;
  // Grades are read only when the card is copied, not when it is built.
  card->setCitationGrades([c, id = record.id]() { return c->db.getHadithGrades(id); });
  // The places are an extra of the card: when their table cannot be read the card shows none,
  // and the failure is recorded (a damaged copy is replaced at the next start) instead of
  // taking the list of results down with it. The hadith page, which lists them all, shows
  // the error itself.
  std::vector<HadithParallel> parallels;
  try {
    // On failure parallels stays empty, so setParallels hides the row.
    parallels = ctx.db.getHadithParallels(record.id);
  } catch (...) {
    noteDatabaseProblem(ctx, std::current_exception());
  }
  card->setParallels(std::move(parallels), [c](std::int64_t id) {
    // When the parallel hadith is not found, nothing is opened.
    if (auto other = c->db.getHadithById(id)) c->nav.push(makeHadithDetailScreen(*c, *other));
  });
  return card;
}

void HadithCard::setStemHighlight(std::vector<std::string> keys) { setHighlight(query_, std::move(keys)); }

std::string HadithCard::parallelLabel(const HadithParallel& parallel) {
  return collectionShortName(parallel.collectionSlug, parallel.collectionSlug) + " " + parallel.hadithNumber;
}

std::string HadithCard::verdictText(const HadithGrade& grade) { return grade.scholarAr + ": " + grade.gradeAr; }

void HadithCard::appendParallelChips(ChipWrap& row, const std::vector<HadithParallel>& parallels, bool agreedUpon,
                                     std::size_t maxChips, const std::function<void(std::int64_t)>& open) {
  if (agreedUpon) {
    // The agreed-upon pill, when wanted, always comes first in the row.
    auto* agreed = Gtk::make_managed<Pill>(kAgreedUponText, "emblem-ok-symbolic", 15);
    agreed->get_style_context()->add_class("agreed-upon");
    row.append(*agreed);
  }
  // For example, 5 parallels with a limit of 3 give three chips followed by a "+2" pill.
  const std::size_t shown = std::min(parallels.size(), maxChips);
  for (std::size_t i = 0; i < shown; ++i) {
    const HadithParallel& p = parallels[i];
    auto* chip = Gtk::make_managed<Chip>(Chip::Kind::action, parallelLabel(p));
    chip->get_style_context()->add_class("parallel-chip");
    chip->get_style_context()->add_class(collectionClass(p.collectionSlug));
    chip->set_tooltip_text("وأخرجه: " + parallelLabel(p));
    // Each chip keeps its own copy of the open callback and the hadith id it leads to.
    chip->signal_clicked().connect([open, id = p.hadithId]() {
      if (open) open(id);
    });
    row.append(*chip);
  }
  if (parallels.size() > shown) {
    // The rest are listed on the page of the hadith.
    auto* rest = Gtk::make_managed<Pill>("+" + std::to_string(parallels.size() - shown));
    rest->set_tooltip_text("بقية المواضع في صفحة الحديث");
    row.append(*rest);
  }
}

void HadithCard::setParallels(std::vector<HadithParallel> parallels, std::function<void(std::int64_t)> open) {
  // Removes the earlier chips, so calling this again replaces the row rather than adding to it.
  places_.clear();
  agreedUpon_ = isAgreedUpon(record_.collectionId, parallels);
  // Al-Nawawi's own "متفق عليه" is already on the card as the citation badge.
  // The citation is stored vocalised ("مُتَّفَقٌ عَلَيْهِ"), so it is compared without its marks.
  const bool citedSo =
      record_.sourceCitationAr && stripTashkil(*record_.sourceCitationAr).find(kAgreedUponText) != std::string::npos;
  appendParallelChips(places_, parallels, agreedUpon_ && !citedSo, kMaxParallelChips, open);
  // The new managed children start hidden, and the row is no-show-all, so they are shown here and
  // the row's own visibility is set after.
  places_.show_all();
  places_.set_visible(!parallels.empty());
}

bool HadithCard::placesShown() const { return places_.get_visible(); }

std::string HadithCard::clipboardText(const HadithRecord& record) { return formatCitation(record); }

// For example, 18 gives 15, 16 gives 14 because of the lower clamp, and 35 is capped at 28.
double HadithCard::sanadFontSize(double fontSize) { return std::clamp(fontSize - 3, 14.0, 28.0); }

const char* HadithCard::collectionClass(const std::string& slug) {
  for (const std::string& coloured : colouredCollectionSlugs()) {
    // Returns the matching slug itself as the CSS class name.
    if (slug == coloured) return coloured.c_str();
  }
  return "other";
}

// Same lookup as collectionClass, over the grade classes that have their own colour.
const char* gradeCssClass(const std::string& gradeClass) {
  for (const std::string& coloured : colouredGradeClasses()) {
    if (gradeClass == coloured) return coloured.c_str();
  }
  return "other";
}

bool HadithCard::sanadShown() const { return sanadBox_.get_visible(); }
bool HadithCard::isnadButtonShown() const { return isnadButton_.get_visible(); }
bool HadithCard::badgesShown() const {
  // Matches what buildBadges adds: the companion pill, the citation pill, or both.
  return record_.primaryCompanionNameAr.has_value() || record_.sourceCitationAr.has_value();
}

// Runs only from the constructor; the badges do not follow settings changes.
void HadithCard::buildBadges() {
  if (record_.primaryCompanionNameAr) {
    badges_.append(*Gtk::make_managed<Pill>(*record_.primaryCompanionNameAr, "avatar-default-symbolic", 15));
  }
  if (record_.sourceCitationAr) {
    badges_.append(*Gtk::make_managed<Pill>(*record_.sourceCitationAr, "emblem-default-symbolic", 15));
  }
}

void HadithCard::rebuild() {
  const double fontSize = settings_.fontSize();
  const AppTheme theme = AppThemes::forMode(settings_.themeMode());

  // A per-card choice overrides the setting; without one the card follows the setting.
  const bool wantSanad = showSanad_.value_or(settings_.showSanadInResults());
  // A hadith with an empty sanad never shows the sanad box, whatever the preference.
  const bool sanadVisible = wantSanad && !record_.sanadAr.empty();
  if (sanadVisible) {
    RunStyle sanadStyle;
    sanadStyle.family = themeFontFamily();
    sanadStyle.sizePx = sanadFontSize(fontSize);
    sanadStyle.lineHeight = 1.75;
    setStyledText(sanad_, record_.sanadAr, sanadStyle);
  }
  sanadBox_.set_visible(sanadVisible);
  sanad_.set_visible(sanadVisible);

  applyMatn(fontSize, theme);

  const bool bookmarked = settings_.isBookmarked(record_.id);
  if (bookmarked) {
    // When bookmarked, the icon is the drawn filled shape in the secondary colour. Otherwise it is
    // the themed outline at the same 21-pixel size.
    bookmarkIcon_.set(filledBookmarkIcon(21, theme.scheme.secondary));
  } else {
    bookmarkIcon_.set_from_icon_name("bookmark-new-symbolic", Gtk::ICON_SIZE_BUTTON);
    bookmarkIcon_.set_pixel_size(21);
  }
  setTooltipAndName(bookmarkButton_, bookmarked ? "إزالة من المحفوظات" : "حفظ");
  // The class lets the style sheet mark the bookmarked state apart from the icon.
  if (bookmarked) bookmarkButton_.get_style_context()->add_class("bookmark-on");
  else bookmarkButton_.get_style_context()->remove_class("bookmark-on");
}

void HadithCard::applyMatn(double fontSize, const AppTheme& theme) {
  RunStyle base;
  base.family = themeFontFamily();
  base.sizePx = fontSize;
  base.lineHeight = 1.9;
  RunStyle highlight;
  highlight.weight = 700;
  highlight.background = withOpacity(theme.scheme.secondary, 0.28);
  // With no stem keys the matn is highlighted from the query text; otherwise the stem keys decide
  // the matches.
  setRichText(matn_,
              stemKeys_.empty() ? buildHighlightedSpans(record_.matnAr, query_)
                                : buildStemHighlightedSpans(record_.matnAr, stemKeys_),
              base, highlight);
}

void HadithCard::setHighlight(const std::string& query, std::vector<std::string> stemKeys) {
  // Returns early when neither the query nor the keys changed, avoiding a needless relayout of the
  // matn.
  if (query == query_ && stemKeys == stemKeys_) return;
  query_ = query;
  stemKeys_ = std::move(stemKeys);
  // Only the matn is restyled; the sanad and bookmark keep their state until the next rebuild().
  applyMatn(settings_.fontSize(), AppThemes::forMode(settings_.themeMode()));
}

void HadithCard::copyToClipboard() {
  std::vector<HadithGrade> grades;
  // Grades are fetched only when the hadith has a lead grade and a provider was set; otherwise the
  // citation is formatted with none.
  if (record_.leadGrade && citationGrades_) grades = citationGrades_();
  Gtk::Clipboard::get()->set_text(formatCitation(record_, {}, grades));
  showSnackFrom(*this, kCopiedText, kCopiedDuration);
}




}  // namespace nurvel::ui
