/*
 * Shows one hadith as a page: HadithDetailModel::load gathers what the record points to (bookmark
 * state, companion, linked sahih hadith, neighbours, parallels, grades and the compiler's
 * comment), and HadithDetailScreen renders it. The constructor builds the app-bar actions (step
 * buttons with Ctrl+Page Up/Down accelerators, font buttons, copy button and menu, bookmark) and
 * the scrolled body, then calls rebuild and records the visit in the reading history. rebuild
 * reloads the model for record_ and recreates the whole body; step swaps record_ for a neighbour
 * and runs rebuild again. The body's buttons push other pages onto ctx.nav: the isnad tree, a
 * narrator, the linked or a parallel hadith, and a dictionary lookup.
 */
#include "ui/screens/hadith_detail_screen.h"

#include <algorithm>
#include <unordered_set>

#include <gdk/gdkkeysyms.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/menuitem.h>

#include "core/app_settings.h"
#include "core/arabic_norm.h"
#include "core/preferences_store.h"
#include "core/reading_history.h"
#include "core/theme.h"
#include "data/citation.h"
#include "data/nurvel_db.h"
#include "ui/screens/dictionary_screen.h"
#include "ui/screens/isnad_tree_screen.h"
#include "ui/screens/narrator_detail_screen.h"
#include "ui/widgets/accessible.h"
#include "ui/widgets/hadith_card.h"
#include "ui/widgets/rich_text.h"

namespace nurvel::ui {
namespace {

// Width handed to the CenteredColumn that holds the body; kInset is the body's margin on all four
// sides.
constexpr int kColumnWidth = 780;
constexpr int kInset = 20;

// Gives an app-bar button a 20 px icon, flat relief and the shared icon-button class; the one
// tooltip string also goes to setTooltipAndName.
void setupIconButton(Gtk::Button& button, Gtk::Image& icon, const char* tooltip) {
  icon.set_pixel_size(20);
  button.add(icon);
  button.set_relief(Gtk::RELIEF_NONE);
  button.set_focus_on_click(false);
  button.set_valign(Gtk::ALIGN_CENTER);
  setTooltipAndName(button, tooltip);
  button.get_style_context()->add_class("icon-button");
}

// Managed label: it belongs to the container it is packed into, so rebuild's deletion of
// content_'s children frees it. WRAP_WORD_CHAR breaks at words, or inside a word too long for the
// line.
Gtk::Label* makeTextLabel(const std::string& text, const char* cssClass) {
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  label->get_style_context()->add_class(cssClass);
  label->set_xalign(0);
  label->set_line_wrap(true);
  label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  return label;
}

// Selectable because openDictionary reads the matn label's selection as a query; the text is set
// through setStyledText so the theme family, size and line height apply to it.
Gtk::Label* makeReadingLabel(const std::string& text, const char* cssClass, double size, double lineHeight) {
  auto* label = makeTextLabel("", cssClass);
  label->set_selectable(true);
  label->set_justify(Gtk::JUSTIFY_LEFT);
  RunStyle style;
  style.family = themeFontFamily();
  style.sizePx = size;
  style.lineHeight = lineHeight;
  setStyledText(*label, text, style);
  return label;
}

}  // namespace

// --- Model ------------------------------------------------------------------------------------

HadithDetailModel HadithDetailModel::load(NurvelDatabase& db, const AppSettings& settings,
                                          const HadithRecord& record) {
  // Each lookup runs only when the record carries the id it needs; otherwise companion and linked
  // stay empty and their buttons are not built.
  HadithDetailModel m;
  m.bookmarked = settings.isBookmarked(record.id);
  if (record.primaryCompanionId) m.companion = db.getNarratorById(*record.primaryCompanionId);
  if (record.linkedSahihHadithId) m.linked = db.getHadithById(*record.linkedSahihHadithId);
  m.treeAvailable = record.hasTree;
  // A missing neighbour (the collection's first or last hadith) leaves the optional empty, and
  // rebuild then makes that step button insensitive.
  m.previous = db.getAdjacentHadith(record.id, -1);
  m.next = db.getAdjacentHadith(record.id, +1);
  m.parallels = db.getHadithParallels(record.id);
  m.agreedUpon = isAgreedUpon(record.collectionId, m.parallels);
  // Grades are read only for a record with a lead grade; otherwise the list stays empty, no
  // verdict box is built and the copy gets no grades.
  if (record.leadGrade) m.grades = db.getHadithGrades(record.id);
  m.comment = db.getHadithComment(record.id);
  return m;
}

// No button without a tree; with no linked hadith the fixed label is used, otherwise the label
// names the linked hadith's collection.
std::optional<std::string> HadithDetailModel::treeButtonLabel() const {
  if (!treeAvailable) return std::nullopt;
  if (!linked) return std::string(kDetailTreeLabel);
  return "عرض السند الكامل في " + linked->collectionTitleAr;
}

std::optional<std::string> HadithDetailModel::companionButtonLabel() const {
  if (!companion) return std::nullopt;
  return "الصحابي: " + companion->displayNameAr;
}

std::optional<std::string> HadithDetailModel::sourceButtonLabel() const {
  if (!linked) return std::nullopt;
  // For example a linked hadith of number 12 gives the collection title followed by " #12".
  return "فتح الأصل في " + linked->collectionTitleAr + " #" + linked->hadithNumber;
}

std::string HadithDetailModel::commentHeading(const HadithComment& comment) {
  return "تعليق " + comment.authorAr + ":";
}

std::string HadithDetailModel::title(const HadithRecord& record) {
  return record.collectionTitleAr + " • " + record.hadithNumber;
}

// Splits the matn at spaces, looks each long distinct word up by its normalized form, keeps those
// found in at least one and at most kRareWordMaxHadiths hadiths, and returns up to `limit` of
// them, rarest first, in their vowel-less written form.
std::vector<std::string> HadithDetailModel::rareWords(NurvelDatabase& db, const std::string& matn, std::size_t limit) {
  struct Candidate {
    std::string shown;
    std::int64_t count;
    std::size_t order;
  };
  std::vector<Candidate> found;
  std::unordered_set<std::string> seen;
  // Only tokens that pass the length check are added to `seen`, so short or repeated words never
  // count toward this cap.
  constexpr std::size_t kMaxLookups = 60;  // a long matn is judged on its first words
  std::size_t start = 0;
  while (start < matn.size() && seen.size() < kMaxLookups) {
    // Two spaces in a row give an empty token, which the length check drops; start past the end
    // stops the loop.
    std::size_t end = matn.find(' ', start);
    if (end == std::string::npos) end = matn.size();
    const std::string token = matn.substr(start, end - start);
    start = end + 1;
    std::string folded = normalizeArabic(token);
    // Shown as written, without its vowels and the punctuation around it.
    std::string shown = stripTashkil(token);
    for (const char* mark : {"«", "»", "،", "؛", "؟", ".", ",", ":", "!", "\"", "(", ")"}) {
      const std::string m(mark);
      while (shown.size() >= m.size() && shown.compare(0, m.size(), m) == 0) shown.erase(0, m.size());
      while (shown.size() >= m.size() && shown.compare(shown.size() - m.size(), m.size(), m) == 0)
        shown.erase(shown.size() - m.size());
    }
    // A leading "and" / "so" makes any word look rare ("والحج" is in few hadiths, "الحج" in
    // many): the word is judged, and offered, without it.
    for (const char* conjunction : {"و", "ف"}) {
      const std::string c(conjunction);
      // Two-byte letters: "والحج" folds to 10 bytes, at least 2 + 6, so it becomes "الحج" (8
      // bytes) and passes the check below. The shown form must start with the same letter, so both
      // strings lose the same prefix; "و" is tried before "ف".
      if (folded.size() >= c.size() + 6 && folded.compare(0, c.size(), c) == 0 && shown.compare(0, c.size(), c) == 0) {
        folded.erase(0, c.size());
        shown.erase(0, c.size());
      }
    }
    // Four letters at least (two bytes each): the short particles and pronouns are never rare.
    if (folded.size() < 8 || folded.find(' ') != std::string::npos || !seen.insert(folded).second) continue;
    const std::int64_t count = db.countHadithsWithWord(folded);
    // Zero means the word is in no hadith; above the limit it is too common to offer.
    if (count == 0 || count > kRareWordMaxHadiths) continue;
    // A word whose shown form was stripped to nothing is still in `seen`, but is not offered.
    if (!shown.empty()) found.push_back({shown, count, found.size()});
  }
  // Ascending by count, so the rarest words come first; the stable sort keeps equal counts in the
  // order of the text.
  std::stable_sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) { return a.count < b.count; });
  std::vector<std::string> out;
  for (const auto& c : found) {
    if (out.size() >= limit) break;
    out.push_back(c.shown);
  }
  return out;
}

std::optional<std::string> HadithDetailModel::citationLine(const HadithRecord& record) {
  // No line at all when the record has no source citation.
  if (!record.sourceCitationAr) return std::nullopt;
  return "التخريج في رياض الصالحين: " + *record.sourceCitationAr;
}

// Two points under the reading size, kept within 15..30: 18 gives 16, 14 gives 15, 34 gives 30.
double HadithDetailModel::sanadFontSize(double fontSize) { return std::clamp(fontSize - 2, 15.0, 30.0); }

// --- Page -------------------------------------------------------------------------------------

HadithDetailScreen::HadithDetailScreen(UiContext& ctx, HadithRecord record)
    : Page(ctx, HadithDetailModel::title(record)),
      record_(std::move(record)),
      fontButtons_(ctx.settings),
      column_(kColumnWidth),
      content_(Gtk::ORIENTATION_VERTICAL, 16) {
  get_style_context()->add_class("hadith-detail-screen");

  copyIcon_.set_from_icon_name("edit-copy-symbolic", Gtk::ICON_SIZE_BUTTON);
  setupIconButton(copyButton_, copyIcon_, kDetailCopyTooltip);
  setupIconButton(bookmarkButton_, bookmarkIcon_, "حفظ");
  copyButton_.signal_clicked().connect([this]() { copyToClipboard(); });
  bookmarkButton_.signal_clicked().connect([this]() { toggleBookmark(); });

  // The copy button copies at once; the menu beside it offers the text with its whole chain.
  for (auto [label, withSanad] : {std::pair{kDetailCopyPlainItem, false}, std::pair{kDetailCopySanadItem, true}}) {
    auto* item = Gtk::make_managed<Gtk::MenuItem>(label);
    // Each item copies its own withSanad flag, so the two entries copy without and with the chain.
    item->signal_activate().connect([this, withSanad = withSanad]() { copyToClipboard(withSanad); });
    copyMenuItems_.append(*item);
  }
  copyMenuItems_.show_all();
  copyMenu_.set_popup(copyMenuItems_);
  copyMenu_.set_relief(Gtk::RELIEF_NONE);
  copyMenu_.set_valign(Gtk::ALIGN_CENTER);
  copyMenu_.set_tooltip_text(kDetailCopyMenuTooltip);
  copyMenu_.get_accessible()->set_name(kDetailCopyMenuTooltip);
  copyMenu_.get_style_context()->add_class("icon-button");
  copyMenu_.get_style_context()->add_class("copy-menu");

  // Created before the step buttons, which register their accelerators in this group.
  accelerators_ = Gtk::AccelGroup::create();
  setupStepButton(previousButton_, "go-previous-symbolic", kDetailPreviousLabel, GDK_KEY_Page_Up, -1);
  setupStepButton(nextButton_, "go-next-symbolic", kDetailNextLabel, GDK_KEY_Page_Down, +1);
  // Each time the page moves into, or out of, a window, the accelerator group follows it.
  signal_hierarchy_changed().connect([this](Gtk::Widget* previous) { moveAccelerators(previous); });

  addAction(previousButton_);
  addAction(nextButton_);
  addAction(fontButtons_);
  addAction(copyButton_);
  addAction(copyMenu_);
  addAction(bookmarkButton_);
  // Shown explicitly: GTK fires an accelerator only for a shown button, and the app-bar widgets
  // are not reached by the body's show_all.
  for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{&previousButton_, &nextButton_, &fontButtons_, &copyButton_,
                                                             &copyMenu_, &bookmarkButton_}) {
    w->show_all();
  }

  content_.set_margin_top(kInset);
  content_.set_margin_bottom(kInset);
  content_.set_margin_start(kInset);
  content_.set_margin_end(kInset);
  column_.add(content_);
  // No horizontal scrolling, so the labels wrap to the column's width; the vertical bar appears as
  // needed.
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.add(column_);
  scroller_.set_vexpand(true);
  trackScroll(scroller_);
  body().pack_start(scroller_, Gtk::PACK_EXPAND_WIDGET);
  scroller_.show_all();
  // rebuild loads the model before anything reads it; the visit is then recorded.
  rebuild();
  rememberOpened();
}

void HadithDetailScreen::setupStepButton(Gtk::Button& button, const char* icon, const char* tooltip, guint key,
                                         int direction) {
  auto* image = Gtk::make_managed<Gtk::Image>();
  image->set_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
  image->set_pixel_size(20);
  button.add(*image);
  button.set_relief(Gtk::RELIEF_NONE);
  button.set_focus_on_click(false);
  button.set_valign(Gtk::ALIGN_CENTER);
  button.get_style_context()->add_class("icon-button");
  button.get_style_context()->add_class("step-button");
  button.get_accessible()->set_name(tooltip);
  button.signal_clicked().connect([this, direction]() { step(direction); });
  // Window accelerators are looked at before the focused widget sees the key, so a scrolled
  // text never swallows the shortcut; GTK only fires them for a button that is shown and
  // sensitive, which keeps the pages under this one and the collection's ends out of it.
  button.add_accelerator("clicked", accelerators_, key, Gdk::CONTROL_MASK, Gtk::ACCEL_VISIBLE);
}

void HadithDetailScreen::moveAccelerators(Gtk::Widget* previousToplevel) {
  // previousToplevel is the widget that was top-level before the change; only when it was a window
  // is the group removed from it.
  if (auto* before = dynamic_cast<Gtk::Window*>(previousToplevel)) before->remove_accel_group(accelerators_);
  // The group is added only once the page sits in a real top-level window; a page not yet attached
  // has no window to take it.
  if (auto* now = dynamic_cast<Gtk::Window*>(get_toplevel()); now && now->get_is_toplevel()) {
    now->add_accel_group(accelerators_);
  }
}

void HadithDetailScreen::rememberOpened() {
  try {
    ReadingHistory(ctx().settings.prefs()).recordHadith(record_.id);
  } catch (const PreferencesWriteError&) {
    // The page is open either way; the history only misses this entry.
  }
}

void HadithDetailScreen::step(int direction) {
  // target points into model_; record_ takes a copy of it before rebuild replaces model_, so
  // nothing reads through the reference after that.
  const std::optional<HadithRecord>& target = direction < 0 ? model_.previous : model_.next;
  if (!target) return;
  record_ = *target;
  rememberOpened();
  setTitle(HadithDetailModel::title(record_));
  rebuild();
  // A new hadith opens at its top, not at the old scroll position.
  scroller_.get_vadjustment()->set_value(0);
}

// Appends to buttonRow_, so it may only be called after rebuild has created that row; `filled`
// picks the filled or the outlined style.
Gtk::Button* HadithDetailScreen::addButton(const std::string& label, const char* icon, bool filled) {
  auto* button = Gtk::make_managed<Gtk::Button>();
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  auto* image = Gtk::make_managed<Gtk::Image>();
  image->set_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
  image->set_pixel_size(18);
  box->pack_start(*image, Gtk::PACK_SHRINK);
  auto* text = Gtk::make_managed<Gtk::Label>(label);
  text->set_line_wrap(true);
  text->set_xalign(0);
  box->pack_start(*text, Gtk::PACK_SHRINK);
  button->add(*box);
  button->set_focus_on_click(false);
  button->get_style_context()->add_class(filled ? "filled-button" : "outlined-button");
  button->get_style_context()->add_class("detail-action");
  // Each button as wide as its label, not as the widest one of its column.
  button->set_halign(Gtk::ALIGN_START);
  buttonRow_->append(*button);
  button->show_all();
  return button;
}

void HadithDetailScreen::rebuild() {
  // Reloaded on every rebuild, so the bookmark state, neighbours and lookups always match the
  // current record_.
  model_ = HadithDetailModel::load(ctx().db, ctx().settings, record_);
  const double fontSize = ctx().settings.fontSize();

  // App bar: the bookmark action.
  if (model_.bookmarked) {
    // A bookmarked hadith shows a filled icon painted in the current theme's secondary colour;
    // otherwise the symbolic outline at the same 21 px.
    bookmarkIcon_.set(HadithCard::filledBookmarkIcon(21, AppThemes::forMode(ctx().settings.themeMode()).scheme.secondary));
  } else {
    bookmarkIcon_.set_from_icon_name("bookmark-new-symbolic", Gtk::ICON_SIZE_BUTTON);
    bookmarkIcon_.set_pixel_size(21);
  }
  setTooltipAndName(bookmarkButton_, model_.bookmarked ? "إزالة من المحفوظات" : "حفظ");
  if (model_.bookmarked) bookmarkButton_.get_style_context()->add_class("bookmark-on");
  else bookmarkButton_.get_style_context()->remove_class("bookmark-on");

  // With a neighbour the tooltip is the label, ": " and its number, e.g. "…: 12"; at a
  // collection's end only the label, and the button is insensitive, so its accelerator does not
  // fire.
  auto stepTooltip = [](const char* label, const std::optional<HadithRecord>& to) {
    return to ? std::string(label) + ": " + to->hadithNumber : std::string(label);
  };
  previousButton_.set_sensitive(model_.previous.has_value());
  previousButton_.set_tooltip_text(stepTooltip(kDetailPreviousLabel, model_.previous));
  nextButton_.set_sensitive(model_.next.has_value());
  nextButton_.set_tooltip_text(stepTooltip(kDetailNextLabel, model_.next));

  // Body, from scratch: every part depends on the look-ups or the font size.
  for (Gtk::Widget* c : content_.get_children()) delete c;
  // These pointers pointed into the widgets just deleted; they are cleared so that a part this
  // record does not have (no bab, sanad, comment or parallels) reads as null, never as a freed
  // widget.
  treeButton_ = companionButton_ = sourceButton_ = dictionaryButton_ = nullptr;
  sanadLabel_ = matnLabel_ = citationLabel_ = babLabel_ = referenceLabel_ = commentLabel_ = nullptr;
  parallelsRow_ = nullptr;
  verdictRows_.clear();

  content_.pack_start(*makeTextLabel(record_.bookTitleAr, "detail-book-title"), Gtk::PACK_SHRINK);
  // No bab label when the bab is absent or empty.
  if (record_.babAr && !record_.babAr->empty()) {
    babLabel_ = makeTextLabel(*record_.babAr, "detail-bab-title");
    content_.pack_start(*babLabel_, Gtk::PACK_SHRINK);
  }

  if (!record_.sanadAr.empty()) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    box->get_style_context()->add_class("detail-sanad-box");
    box->pack_start(*makeTextLabel(kDetailSanadHeading, "detail-sanad-heading"), Gtk::PACK_SHRINK);
    // The sanad is set two points smaller than the matn (see sanadFontSize) and with line height
    // 1.85 against the matn's 1.95.
    sanadLabel_ = makeReadingLabel(record_.sanadAr, "detail-sanad-text", HadithDetailModel::sanadFontSize(fontSize), 1.85);
    box->pack_start(*sanadLabel_, Gtk::PACK_SHRINK);
    content_.pack_start(*box, Gtk::PACK_SHRINK);
  }

  auto* matnCard = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  matnCard->get_style_context()->add_class("card");
  matnCard->get_style_context()->add_class("detail-matn-card");
  matnLabel_ = makeReadingLabel(record_.matnAr, "matn-text", fontSize, 1.95);
  matnCard->pack_start(*matnLabel_, Gtk::PACK_SHRINK);
  content_.pack_start(*matnCard, Gtk::PACK_SHRINK);

  // The compiler speaking after the report: under it, apart, in the sanad's quieter voice.
  if (model_.comment) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    box->get_style_context()->add_class("detail-comment-box");
    box->pack_start(*makeTextLabel(HadithDetailModel::commentHeading(*model_.comment), "detail-comment-heading"),
                    Gtk::PACK_SHRINK);
    commentLabel_ = makeReadingLabel(model_.comment->commentAr, "detail-comment-text",
                                     HadithDetailModel::sanadFontSize(fontSize), 1.85);
    box->pack_start(*commentLabel_, Gtk::PACK_SHRINK);
    content_.pack_start(*box, Gtk::PACK_SHRINK);
  }

  // What a student writes under the text when quoting it: the same words the copy puts there.
  referenceLabel_ = makeTextLabel(citationReference(record_), "detail-reference");
  referenceLabel_->set_selectable(true);
  content_.pack_start(*referenceLabel_, Gtk::PACK_SHRINK);

  if (!model_.grades.empty()) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    box->get_style_context()->add_class("detail-verdicts");
    auto* heading = makeTextLabel(kDetailVerdictsHeading, "detail-verdicts-heading");
    box->pack_start(*heading, Gtk::PACK_SHRINK);
    for (const HadithGrade& g : model_.grades) {
      auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
      auto* verdict = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
      verdict->get_style_context()->add_class("verdict");
      verdict->get_style_context()->add_class(gradeCssClass(g.gradeClass));
      verdict->set_valign(Gtk::ALIGN_CENTER);
      auto* text = makeTextLabel(HadithCard::verdictText(g), "verdict-text");
      text->set_selectable(true);
      verdict->pack_start(*text, Gtk::PACK_SHRINK);
      row->pack_start(*verdict, Gtk::PACK_SHRINK);
      // The source's own words, kept left to right inside the Arabic line: where an edition
      // names its grader loosely, the reader sees exactly what it says.
      const std::string source = g.scholarSource.empty() ? g.gradeSource : g.scholarSource + ": " + g.gradeSource;
      if (!source.empty()) {
        // Wrapped in the Unicode isolates U+2066 (left-to-right isolate) and U+2069 (pop
        // directional isolate), so the source keeps its own direction inside the Arabic row.
        auto* words = makeTextLabel("\u2066" + source + "\u2069", "verdict-source");
        words->set_selectable(true);
        words->set_valign(Gtk::ALIGN_CENTER);
        row->pack_start(*words, Gtk::PACK_SHRINK);
      }
      box->pack_start(*row, Gtk::PACK_SHRINK);
      verdictRows_.push_back(row);
    }
    content_.pack_start(*box, Gtk::PACK_SHRINK);
  }

  // A fresh row each rebuild; every addButton below appends to it.
  buttonRow_ = Gtk::make_managed<ChipWrap>(10);
  content_.pack_start(*buttonRow_, Gtk::PACK_SHRINK);
  // The click handlers hold the context and copies of the record, narrator or linked hadith, so
  // each pushes the page it was built for even after model_ and record_ change.
  UiContext* c = &ctx();
  if (auto label = model_.treeButtonLabel()) {
    treeButton_ = addButton(*label, "network-workgroup-symbolic", true);
    // The tree page is given this hadith, not the linked one: it resolves the link itself.
    treeButton_->signal_clicked().connect([c, record = record_]() { c->nav.push(makeIsnadTreeScreen(*c, record)); });
  }
  if (auto label = model_.companionButtonLabel()) {
    companionButton_ = addButton(*label, "avatar-default-symbolic", false);
    companionButton_->signal_clicked().connect(
        [c, narrator = *model_.companion]() { c->nav.push(makeNarratorDetailScreen(*c, narrator)); });
  }
  if (auto label = model_.sourceButtonLabel()) {
    sourceButton_ = addButton(*label, "view-dual-symbolic", false);
    sourceButton_->signal_clicked().connect(
        [c, linked = *model_.linked]() { c->nav.push(makeHadithDetailScreen(*c, linked)); });
  }
  // Always present; it captures the page because openDictionary reads the current matn label's
  // selection.
  dictionaryButton_ = addButton(kDetailDictionaryLabel, "accessories-dictionary-symbolic", false);
  dictionaryButton_->signal_clicked().connect([this]() { openDictionary(); });

  if (auto line = HadithDetailModel::citationLine(record_)) {
    citationLabel_ = makeTextLabel(*line, "detail-citation");
    content_.pack_start(*citationLabel_, Gtk::PACK_SHRINK);
  }
  if (!model_.parallels.empty()) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    box->get_style_context()->add_class("detail-parallels");
    box->pack_start(*makeTextLabel(kDetailParallelsHeading, "detail-parallels-heading"), Gtk::PACK_SHRINK);
    parallelsRow_ = Gtk::make_managed<ChipWrap>(8);
    // All the parallels are offered as chips; a tap looks the id up and pushes its page only when
    // the database finds the hadith.
    HadithCard::appendParallelChips(*parallelsRow_, model_.parallels, model_.agreedUpon, model_.parallels.size(),
                                    [c](std::int64_t id) {
                                      if (auto other = c->db.getHadithById(id)) {
                                        c->nav.push(makeHadithDetailScreen(*c, *other));
                                      }
                                    });
    box->pack_start(*parallelsRow_, Gtk::PACK_SHRINK);
    content_.pack_start(*box, Gtk::PACK_SHRINK);
  }
  // Widgets created in GTK 3 start hidden, so the newly built body must be shown.
  content_.show_all();
}

void HadithDetailScreen::copyToClipboard(bool withSanad) {
  // The same text as a card's copy; only the message stays longer here.
  Gtk::Clipboard::get()->set_text(formatCitation(record_, {.includeSanad = withSanad}, model_.grades));
  showSnack(kDetailCopiedText, kSnackDuration);
}

void HadithDetailScreen::openDictionary() {
  int from = 0, to = 0;
  // With a non-empty selection in the matn, the selected characters become the query; the bounds
  // are character offsets, which Glib::ustring::substr also takes.
  if (matnLabel_ && matnLabel_->get_selection_bounds(from, to) && to > from) {
    const Glib::ustring selected = matnLabel_->get_text().substr(from, to - from);
    std::string word = stripTashkil(selected.raw());
    // The selection as a query: its own spaces kept, its ends trimmed.
    while (!word.empty() && word.front() == ' ') word.erase(0, 1);
    while (!word.empty() && word.back() == ' ') word.pop_back();
    // A selection that normalizes to nothing, such as only vowel marks or spaces, falls through to
    // the rare-word suggestions below.
    if (!normalizeArabic(word).empty()) {
      ctx().nav.push(makeDictionaryLookupPage(ctx(), word));
      return;
    }
  }
  // Without a usable selection the lookup opens with an empty query and the matn's rare words as
  // chips, at rareWords' default limit.
  ctx().nav.push(makeDictionaryLookupPage(ctx(), "", HadithDetailModel::rareWords(ctx().db, record_.matnAr)));
}

void HadithDetailScreen::toggleBookmark() {
  writeSettingFrom(*this, [this]() { ctx().settings.toggleBookmark(record_.id); });
}

// Returned as a Page so the navigator and the chips and buttons above can push it.
std::unique_ptr<Page> makeHadithDetailScreen(UiContext& ctx, const HadithRecord& record) {
  return std::make_unique<HadithDetailScreen>(ctx, record);
}

}  // namespace nurvel::ui
