#include "ui/screens/hadith_detail_screen.h"

#include <algorithm>

#include <gtkmm/clipboard.h>

#include "core/app_settings.h"
#include "core/preferences_store.h"
#include "core/theme.h"
#include "data/nurvel_db.h"
#include "ui/screens/dictionary_screen.h"
#include "ui/screens/isnad_tree_screen.h"
#include "ui/screens/narrator_detail_screen.h"
#include "ui/screens/reading_style.h"
#include "ui/widgets/hadith_card.h"
#include "ui/widgets/rich_text.h"

namespace nurvel::ui {
namespace {

constexpr int kColumnWidth = 780;
constexpr int kInset = 20;

void setupIconButton(Gtk::Button& button, Gtk::Image& icon, const char* tooltip) {
  icon.set_pixel_size(20);
  button.add(icon);
  button.set_relief(Gtk::RELIEF_NONE);
  button.set_focus_on_click(false);
  button.set_valign(Gtk::ALIGN_CENTER);
  button.set_tooltip_text(tooltip);
  button.get_style_context()->add_class("icon-button");
}

Gtk::Label* makeTextLabel(const std::string& text, const char* cssClass) {
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  label->get_style_context()->add_class(cssClass);
  label->set_xalign(0);
  label->set_line_wrap(true);
  label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  return label;
}

Gtk::Label* makeReadingLabel(const std::string& text, const char* cssClass, double size, double lineHeight) {
  auto* label = makeTextLabel("", cssClass);
  label->set_selectable(true);
  label->set_justify(Gtk::JUSTIFY_LEFT);
  RunStyle style;
  style.family = "Amiri";
  style.sizePx = size;
  style.lineHeight = lineHeight;
  setStyledText(*label, text, style);
  return label;
}

}  // namespace

// --- Model ------------------------------------------------------------------------------------

HadithDetailModel HadithDetailModel::load(NurvelDatabase& db, const AppSettings& settings,
                                          const HadithRecord& record) {
  HadithDetailModel m;
  m.bookmarked = settings.isBookmarked(record.id);
  if (record.primaryCompanionId) m.companion = db.getNarratorById(*record.primaryCompanionId);
  if (record.linkedSahihHadithId) m.linked = db.getHadithById(*record.linkedSahihHadithId);
  // Riyad al-Salihin has no chains of its own: its tree is the one of the sahih hadith it
  // points to, so its own tree row (if the database has one) is never consulted.
  bool ownTree = false;
  if (record.collectionId != 3) {
    try {
      ownTree = db.getIsnadTree(record.id).has_value();
    } catch (const IsnadTreeFormatError&) {
      // The row exists; the tree page shows what is wrong with it. The hadith itself stays
      // readable.
      ownTree = true;
    }
  }
  m.treeAvailable = ownTree || m.linked.has_value();
  return m;
}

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
  return "فتح الأصل في " + linked->collectionTitleAr + " #" + linked->hadithNumber;
}

std::string HadithDetailModel::title(const HadithRecord& record) {
  return record.collectionTitleAr + " • " + record.hadithNumber;
}

std::optional<std::string> HadithDetailModel::citationLine(const HadithRecord& record) {
  if (!record.sourceCitationAr) return std::nullopt;
  return "التخريج في رياض الصالحين: " + *record.sourceCitationAr;
}

double HadithDetailModel::sanadFontSize(double fontSize) { return std::clamp(fontSize - 2, 15.0, 30.0); }

// --- Page -------------------------------------------------------------------------------------

HadithDetailScreen::HadithDetailScreen(UiContext& ctx, HadithRecord record)
    : Page(ctx, HadithDetailModel::title(record)),
      record_(std::move(record)),
      fontButtons_(ctx.settings),
      column_(kColumnWidth),
      content_(Gtk::ORIENTATION_VERTICAL, 16) {
  ensureReadingStyle();
  get_style_context()->add_class("hadith-detail-screen");

  copyIcon_.set_from_icon_name("edit-copy-symbolic", Gtk::ICON_SIZE_BUTTON);
  setupIconButton(copyButton_, copyIcon_, kDetailCopyTooltip);
  setupIconButton(bookmarkButton_, bookmarkIcon_, "حفظ");
  copyButton_.signal_clicked().connect([this]() { copyToClipboard(); });
  bookmarkButton_.signal_clicked().connect([this]() { toggleBookmark(); });
  addAction(fontButtons_);
  addAction(copyButton_);
  addAction(bookmarkButton_);
  fontButtons_.show_all();
  copyButton_.show_all();
  bookmarkButton_.show_all();

  content_.set_margin_top(kInset);
  content_.set_margin_bottom(kInset);
  content_.set_margin_start(kInset);
  content_.set_margin_end(kInset);
  column_.add(content_);
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.add(column_);
  scroller_.set_vexpand(true);
  trackScroll(scroller_);
  body().pack_start(scroller_, Gtk::PACK_EXPAND_WIDGET);
  scroller_.show_all();
  rebuild();
}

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
  model_ = HadithDetailModel::load(ctx().db, ctx().settings, record_);
  const double fontSize = ctx().settings.fontSize();

  // App bar: the bookmark action.
  if (model_.bookmarked) {
    bookmarkIcon_.set(HadithCard::filledBookmarkIcon(21, AppThemes::forMode(ctx().settings.themeMode()).scheme.secondary));
  } else {
    bookmarkIcon_.set_from_icon_name("bookmark-new-symbolic", Gtk::ICON_SIZE_BUTTON);
    bookmarkIcon_.set_pixel_size(21);
  }
  bookmarkButton_.set_tooltip_text(model_.bookmarked ? "إزالة من المحفوظات" : "حفظ");
  if (model_.bookmarked) bookmarkButton_.get_style_context()->add_class("bookmark-on");
  else bookmarkButton_.get_style_context()->remove_class("bookmark-on");

  // Body, from scratch: every part depends on the look-ups or the font size.
  for (Gtk::Widget* c : content_.get_children()) delete c;
  treeButton_ = companionButton_ = sourceButton_ = dictionaryButton_ = nullptr;
  sanadLabel_ = matnLabel_ = citationLabel_ = nullptr;

  content_.pack_start(*makeTextLabel(record_.bookTitleAr, "detail-book-title"), Gtk::PACK_SHRINK);

  if (!record_.sanadAr.empty()) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    box->get_style_context()->add_class("detail-sanad-box");
    box->pack_start(*makeTextLabel(kDetailSanadHeading, "detail-sanad-heading"), Gtk::PACK_SHRINK);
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

  buttonRow_ = Gtk::make_managed<ChipWrap>(10);
  content_.pack_start(*buttonRow_, Gtk::PACK_SHRINK);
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
  dictionaryButton_ = addButton(kDetailDictionaryLabel, "accessories-dictionary-symbolic", false);
  // Always the lookup page's empty start, whatever is selected in the text.
  dictionaryButton_->signal_clicked().connect([c]() { c->nav.push(makeDictionaryLookupPage(*c, "")); });

  if (auto line = HadithDetailModel::citationLine(record_)) {
    citationLabel_ = makeTextLabel(*line, "detail-citation");
    content_.pack_start(*citationLabel_, Gtk::PACK_SHRINK);
  }
  content_.show_all();
}

void HadithDetailScreen::copyToClipboard() {
  // The same text as a card's copy; only the message stays longer here.
  Gtk::Clipboard::get()->set_text(HadithCard::clipboardText(record_));
  showSnack(kDetailCopiedText, kSnackDuration);
}

void HadithDetailScreen::toggleBookmark() {
  try {
    ctx().settings.toggleBookmark(record_.id);
  } catch (const PreferencesWriteError&) {
    // Already toggled and shown; nobody waits for the write's result.
  }
}

std::unique_ptr<Page> makeHadithDetailScreen(UiContext& ctx, const HadithRecord& record) {
  return std::make_unique<HadithDetailScreen>(ctx, record);
}

}  // namespace nurvel::ui
