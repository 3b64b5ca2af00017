#include "ui/widgets/dictionary_entry_card.h"

#include <algorithm>
#include <map>

#include <gdk/gdkkeysyms.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

#include "core/arabic_norm.h"
#include "core/arabic_stem.h"
#include "ui/widgets/rich_text.h"
#include "ui/widgets/snack_bar.h"

namespace nurvel::ui {
namespace {

// Rules of the lexicon views. They only name classes of these views, so they sit one step
// above the theme and win over its generic rules (label colours, chip sizes).
constexpr const char* kDictionaryCss = R"CSS(
.dict-card { padding: 14px 16px; }
.dict-card-tap:hover .dict-card { border-color: alpha(@nv_primary, 0.45); }
.dict-card-tap:focus .dict-card { border-color: @nv_primary; }
.dict-badge { border-radius: 8px; padding: 1px 8px; }
.dict-badge label { font-size: 13.5px; font-weight: bold; }
.dict-badge.nihaya { background-color: rgba(27,94,74,0.12); border: 1px solid rgba(27,94,74,0.35); }
.dict-badge.other { background-color: rgba(107,76,30,0.12); border: 1px solid rgba(107,76,30,0.35); }
.dict-root-pill { padding: 1px 10px; }
.dict-root-pill label { font-size: 13px; }
.dict-headword { color: @nv_primary; }
.dict-definition { color: @nv_on_surface; }
.dict-search { font-size: 18px; }
.dict-status { font-size: 13.5px; color: alpha(@nv_on_surface, 0.7); }
.dict-no-match { font-size: 17px; color: alpha(@nv_on_surface, 0.7); }
.dict-info-card { padding: 14px 16px; }
.dict-info-title { font-family: "Amiri"; font-size: 19px; font-weight: bold; }
.dict-count-pill { background-color: alpha(@nv_primary, 0.12); border-radius: 999px; padding: 1px 10px; }
.dict-count-pill label { color: @nv_primary; font-size: 13px; font-weight: bold; }
.dict-author { font-size: 14.5px; color: @nv_primary; }
.dict-description { font-size: 14.5px; color: alpha(@nv_on_surface, 0.78); }
.dict-heading { font-size: 16px; font-weight: bold; }
.dict-letter-chip label { font-family: "Amiri"; font-size: 16px; font-weight: bold; }
.dict-load-more { background-image: none; background-color: transparent; border: 1px solid @nv_outline;
  border-radius: 20px; padding: 6px 22px; box-shadow: none; }
.dict-load-more label { color: @nv_primary; font-size: 15px; }
.dict-load-more:hover { background-color: alpha(@nv_primary, 0.08); }
.dict-page-dictionary { color: @nv_primary; font-weight: bold; font-size: 16px; }
.dict-page-headword { color: @nv_primary; }
.dict-fact-chip { background-color: @nv_surface; border: 1px solid @nv_outline; border-radius: 8px; padding: 3px 12px; }
.dict-fact-chip label { font-size: 15px; }
.dict-definition-card { padding: 18px 20px; }
)CSS";

}  // namespace

void ensureDictionaryStyles() {
  static std::map<GdkScreen*, Glib::RefPtr<Gtk::CssProvider>> installed;
  auto screen = Gdk::Screen::get_default();
  if (!screen || installed.count(screen->gobj())) return;
  auto provider = Gtk::CssProvider::create();
  provider->load_from_data(kDictionaryCss);
  Gtk::StyleContext::add_provider_for_screen(screen, provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
  installed[screen->gobj()] = provider;
}

DictionaryEntryCard::DictionaryEntryCard(DictionaryEntry entry, AppSettings& settings, std::string query,
                                         std::function<void()> onTap)
    : TappableCard(std::move(onTap)),
      entry_(std::move(entry)),
      settings_(settings),
      query_(std::move(query)),
      card_(Gtk::ORIENTATION_VERTICAL, 8),
      header_(Gtk::ORIENTATION_HORIZONTAL, 8),
      badgeBox_(Gtk::ORIENTATION_HORIZONTAL, 0) {
  ensureDictionaryStyles();
  get_style_context()->add_class("dict-card-tap");

  card_.get_style_context()->add_class("card");
  card_.get_style_context()->add_class("dict-card");

  badgeBox_.get_style_context()->add_class("dict-badge");
  badgeBox_.get_style_context()->add_class(entry_.dictionarySlug == "nihaya" ? "nihaya" : "other");
  badgeBox_.set_valign(Gtk::ALIGN_CENTER);
  badge_.set_ellipsize(Pango::ELLIPSIZE_END);
  badge_.set_single_line_mode(true);
  badge_.set_xalign(0);
  badgeBox_.pack_start(badge_, Gtk::PACK_EXPAND_WIDGET);
  // The badge gives way first when the row is short: it is the only part that may shrink.
  header_.pack_start(badgeBox_, Gtk::PACK_SHRINK);
  if (entry_.rootAr) {
    rootPill_ = Gtk::make_managed<Pill>("الجذر: " + *entry_.rootAr);
    rootPill_->get_style_context()->add_class("dict-root-pill");
    rootPill_->label().set_line_wrap(false);
    header_.pack_start(*rootPill_, Gtk::PACK_SHRINK);
  }
  copyIcon_.set_from_icon_name("edit-copy-symbolic", Gtk::ICON_SIZE_BUTTON);
  copyIcon_.set_pixel_size(19);
  copyButton_.add(copyIcon_);
  copyButton_.set_relief(Gtk::RELIEF_NONE);
  copyButton_.set_focus_on_click(false);
  copyButton_.set_valign(Gtk::ALIGN_CENTER);
  copyButton_.set_tooltip_text(kCopyTooltip);
  copyButton_.get_style_context()->add_class("icon-button");
  copyButton_.get_style_context()->add_class("card-action");
  copyButton_.signal_clicked().connect([this]() { copyToClipboard(); });
  header_.pack_end(copyButton_, Gtk::PACK_SHRINK);
  card_.pack_start(header_, Gtk::PACK_SHRINK);

  headword_.get_style_context()->add_class("dict-headword");
  headword_.set_xalign(0);
  headword_.set_line_wrap(true);
  headword_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  card_.pack_start(headword_, Gtk::PACK_SHRINK);

  definition_.get_style_context()->add_class("dict-definition");
  card_.pack_start(definition_, Gtk::PACK_SHRINK);

  add(card_);
  build();
  show_all();
}

std::string DictionaryEntryCard::cardPassage(const std::string& definition, const std::string& query) {
  return passageAround(definition, query, kDefinitionLimit);
}

std::string DictionaryEntryCard::cardDefinition(const std::string& definition) {
  if (utf16Length(definition) <= kDefinitionLimit) return definition;
  return std::string(utf16Prefix(definition, kDefinitionLimit)) + "...";
}

std::uint32_t DictionaryEntryCard::dictionaryColor(const std::string& slug) {
  return slug == "nihaya" ? kNihayaColor : kOtherDictionaryColor;
}

std::uint32_t DictionaryEntryCard::badgeTextColor(const std::string& slug, const ColorScheme& scheme) {
  return scheme.brightness == Brightness::dark ? scheme.primary : dictionaryColor(slug);
}

double DictionaryEntryCard::headwordSize(double fontSize) { return std::clamp(fontSize + 2, 20.0, 36.0); }

std::string DictionaryEntryCard::clipboardText(const DictionaryEntry& entry) {
  return entry.headwordAr + " — " + entry.dictionaryTitleAr + "\n" + entry.definitionAr;
}

void DictionaryEntryCard::build() {
  const double fontSize = settings_.fontSize();
  const AppTheme theme = AppThemes::forMode(settings_.themeMode());

  RunStyle badgeStyle;
  badgeStyle.weight = 700;
  badgeStyle.sizePx = 13.5;
  badgeStyle.foreground = badgeTextColor(entry_.dictionarySlug, theme.scheme);
  setStyledText(badge_, entry_.dictionaryTitleAr, badgeStyle);

  RunStyle headwordStyle;
  headwordStyle.family = "Amiri";
  headwordStyle.weight = 700;
  headwordStyle.sizePx = headwordSize(fontSize);
  setStyledText(headword_, entry_.headwordAr, headwordStyle);

  RunStyle base;
  base.family = "Amiri";
  base.sizePx = fontSize;
  base.lineHeight = 1.9;
  RunStyle highlight;
  highlight.weight = 700;
  highlight.background = withOpacity(theme.scheme.secondary, 0.28);
  // The passage where the query's words stand, not the entry's opening: a word looked up by its
  // root is often far into the entry.
  definition_.setRichText(buildQueryHighlightedSpans(cardPassage(entry_.definitionAr, query_), query_), base, highlight);
}

void DictionaryEntryCard::copyToClipboard() {
  Gtk::Clipboard::get()->set_text(clipboardText(entry_));
  showSnackFrom(*this, kCopiedText);
}




}  // namespace nurvel::ui
