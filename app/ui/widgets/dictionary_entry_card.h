#pragma once
// The card of one lexicon entry in the lists of the dictionary section: the lexicon's badge,
// the root, a copy button, the headword and 420 UTF-16 units of the definition around the
// query's words, highlighted. A click anywhere but on the copy button runs onTap.
//
// The card does not watch the settings store: its list calls build() on every notice, so a
// list of sixty cards costs one watch, not sixty.
#include "ui/widgets/tappable_card.h"
#include <cstdint>
#include <functional>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include "core/app_settings.h"
#include "core/theme.h"
#include "data/models.h"
#include "ui/widgets/pill.h"
#include "ui/widgets/wrapped_text_view.h"

namespace nurvel::ui {

class DictionaryEntryCard : public TappableCard {
 public:
  static constexpr std::size_t kDefinitionLimit = 420;  // UTF-16 code units
  static constexpr std::uint32_t kNihayaColor = 0xFF1B5E4A;
  static constexpr std::uint32_t kOtherDictionaryColor = 0xFF6B4C1E;
  static constexpr const char* kCopyTooltip = "نسخ الشرح";
  static constexpr const char* kCopiedText = "تم نسخ مادة المعجم";

  DictionaryEntryCard(DictionaryEntry entry, AppSettings& settings, std::string query,
                      std::function<void()> onTap);

  // Re-reads the font size and the theme from the store.
  void build();

  const DictionaryEntry& entry() const { return entry_; }

  // The rules, as plain functions.
  static std::string cardDefinition(const std::string& definition);  // the 420-unit cut
  // What the card shows: 420 units around the first word the query marks (by its folded form
  // or its stem), or the opening (cardDefinition) when that word is near the start or absent.
  static std::string cardPassage(const std::string& definition, const std::string& query);
  static std::uint32_t dictionaryColor(const std::string& slug);
  // The dictionary colour, or the theme's primary colour in a dark theme (the dictionary
  // colours are too dark to read on a dark surface).
  static std::uint32_t badgeTextColor(const std::string& slug, const ColorScheme& scheme);
  static double headwordSize(double fontSize);  // fontSize + 2, clamped into 20..36
  static std::string clipboardText(const DictionaryEntry& entry);

  // Copies the entry (whole definition) and shows the snack-bar (the copy button).
  void copyToClipboard();

  Gtk::Label& badgeLabel() { return badge_; }
  Gtk::Box& badgeBox() { return badgeBox_; }
  Pill* rootPill() { return rootPill_; }
  Gtk::Button& copyButton() { return copyButton_; }
  Gtk::Label& headwordLabel() { return headword_; }
  WrappedTextView& definitionView() { return definition_; }

 private:
  DictionaryEntry entry_;
  AppSettings& settings_;
  std::string query_;

  Gtk::Box card_;
  Gtk::Box header_;
  Gtk::Box badgeBox_;
  Gtk::Label badge_;
  Pill* rootPill_ = nullptr;
  Gtk::Button copyButton_;
  Gtk::Image copyIcon_;
  Gtk::Label headword_;
  WrappedTextView definition_;
};


}  // namespace nurvel::ui
