/*
 * Builds the card for one lexicon entry and holds its formatting rules as static functions. The
 * constructor lays out the header once: badge, optional root pill and copy button, then the
 * headword and the definition view. build() then fills the styled text from the current font size
 * and theme. The owning list calls build() again when settings change. The static helpers take
 * plain values, so the passage cut, colours, sizes and clipboard text can be checked without
 * widgets.
 */
#include "ui/widgets/dictionary_entry_card.h"

#include <algorithm>
#include <map>

#include <gdk/gdkkeysyms.h>
#include <gtkmm/clipboard.h>

#include "core/theme.h"
#include "core/arabic_norm.h"
#include "core/arabic_stem.h"
#include "ui/widgets/accessible.h"
#include "ui/widgets/rich_text.h"
#include "ui/widgets/snack_bar.h"

namespace nurvel::ui {

DictionaryEntryCard::DictionaryEntryCard(DictionaryEntry entry, AppSettings& settings, std::string query,
                                         std::function<void()> onTap)
    : TappableCard(std::move(onTap)),
      entry_(std::move(entry)),
      settings_(settings),
      query_(std::move(query)),
      card_(Gtk::ORIENTATION_VERTICAL, 8),
      header_(Gtk::ORIENTATION_HORIZONTAL, 8),
      badgeBox_(Gtk::ORIENTATION_HORIZONTAL, 0) {
  get_style_context()->add_class("dict-card-tap");
  // Screen readers hear the headword with its dictionary title in parentheses, then the
  // definition.
  setAccessibleName(cardAccessibleName(entry_.headwordAr + " (" + entry_.dictionaryTitleAr + ")", entry_.definitionAr));

  card_.get_style_context()->add_class("card");
  card_.get_style_context()->add_class("dict-card");

  badgeBox_.get_style_context()->add_class("dict-badge");
  // Only the slug "nihaya" gets its own CSS class; every other dictionary shares "other".
  badgeBox_.get_style_context()->add_class(entry_.dictionarySlug == "nihaya" ? "nihaya" : "other");
  badgeBox_.set_valign(Gtk::ALIGN_CENTER);
  badge_.set_ellipsize(Pango::ELLIPSIZE_END);
  badge_.set_single_line_mode(true);
  badge_.set_xalign(0);
  badgeBox_.pack_start(badge_, Gtk::PACK_EXPAND_WIDGET);
  // The badge gives way first when the row is short: it is the only part that may shrink.
  header_.pack_start(badgeBox_, Gtk::PACK_SHRINK);
  // The root pill exists only when the entry has a root, so rootPill() returns null otherwise. It
  // is managed, so the header owns it.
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
  // A click on the copy button leaves the keyboard focus where it was.
  copyButton_.set_focus_on_click(false);
  copyButton_.set_valign(Gtk::ALIGN_CENTER);
  setTooltipAndName(copyButton_, kCopyTooltip);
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
  // build() must run after the labels are packed, since it only sets their text and styles.
  build();
  show_all();
}

std::string DictionaryEntryCard::cardPassage(const std::string& definition, const std::string& query) {
  return passageAround(definition, query, kDefinitionLimit);
}

std::string DictionaryEntryCard::cardDefinition(const std::string& definition) {
  // For example, a 500-unit definition becomes its first 420 UTF-16 units plus "...", while one of
  // 420 units or fewer is returned unchanged.
  if (utf16Length(definition) <= kDefinitionLimit) return definition;
  return std::string(utf16Prefix(definition, kDefinitionLimit)) + "...";
}

std::uint32_t DictionaryEntryCard::dictionaryColor(const std::string& slug) {
  return slug == "nihaya" ? kNihayaColor : kOtherDictionaryColor;
}

std::uint32_t DictionaryEntryCard::badgeTextColor(const std::string& slug, const ColorScheme& scheme) {
  // In a dark scheme every dictionary's badge uses the theme's primary colour; in a light one it
  // uses the dictionary colour.
  return scheme.brightness == Brightness::dark ? scheme.primary : dictionaryColor(slug);
}

// For example, 18 gives 20 because of the lower clamp, 30 gives 32, and 40 is capped at 36.
double DictionaryEntryCard::headwordSize(double fontSize) { return std::clamp(fontSize + 2, 20.0, 36.0); }

std::string DictionaryEntryCard::clipboardText(const DictionaryEntry& entry) {
  // Headword and dictionary title on the first line, separated by a dash, then the full
  // definition.
  return entry.headwordAr + " — " + entry.dictionaryTitleAr + "\n" + entry.definitionAr;
}

void DictionaryEntryCard::build() {
  // Both values are read fresh on each call, which is what lets the list restyle every card with
  // one watch.
  const double fontSize = settings_.fontSize();
  const AppTheme theme = AppThemes::forMode(settings_.themeMode());

  RunStyle badgeStyle;
  badgeStyle.weight = 700;
  badgeStyle.sizePx = 13.5;
  badgeStyle.foreground = badgeTextColor(entry_.dictionarySlug, theme.scheme);
  setStyledText(badge_, entry_.dictionaryTitleAr, badgeStyle);

  RunStyle headwordStyle;
  headwordStyle.family = themeFontFamily();
  headwordStyle.weight = 700;
  headwordStyle.sizePx = headwordSize(fontSize);
  setStyledText(headword_, entry_.headwordAr, headwordStyle);

  RunStyle base;
  base.family = themeFontFamily();
  base.sizePx = fontSize;
  base.lineHeight = 1.9;
  RunStyle highlight;
  highlight.weight = 700;
  // The matched words are bold, over the secondary colour at 28% opacity.
  highlight.background = withOpacity(theme.scheme.secondary, 0.28);
  // The passage where the query's words stand, not the entry's opening: a word looked up by its
  // root is often far into the entry.
  definition_.setRichText(buildQueryHighlightedSpans(cardPassage(entry_.definitionAr, query_), query_), base, highlight);
}

void DictionaryEntryCard::copyToClipboard() {
  // The clipboard gets the whole definition, not the 420-unit passage shown on the card.
  Gtk::Clipboard::get()->set_text(clipboardText(entry_));
  showSnackFrom(*this, kCopiedText);
}




}  // namespace nurvel::ui
