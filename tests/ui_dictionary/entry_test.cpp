// The lexicon entry card and the entry page: the 420-unit cut, the clipboard texts, the badge
// colours by lexicon and theme, the root pill and chips, highlighting, and the type sizes.
#include <gtest/gtest.h>

#include <gtkmm/clipboard.h>
#include <pango/pango.h>

#include "core/arabic_norm.h"
#include "ui/screens/dictionary_screen.h"
#include "ui/widgets/dictionary_entry_card.h"
#include "ui/navigator.h"
#include "ui_test_harness.h"

using namespace nurvel;
using namespace nurvel::ui;
using namespace std::chrono_literals;

namespace {

// Builds an entry with the fixed id 42, the nihaya lexicon's title, the letter ك and the headword
// كِتَاب; passing std::nullopt as root gives an entry with no root. The slug defaults to "nihaya",
// which the badge test relies on for its colour case.
DictionaryEntry entryOf(std::string definition, std::optional<std::string> root = "كتب",
                        std::string slug = "nihaya") {
  DictionaryEntry e;
  e.id = 42;
  e.dictionarySlug = std::move(slug);
  e.dictionaryTitleAr = "النهاية في غريب الحديث والأثر";
  e.letterAr = "ك";
  e.headwordAr = "كِتَاب";
  e.rootAr = std::move(root);
  e.definitionAr = std::move(definition);
  return e;
}

// `units` UTF-16 code units of Arabic text with spaces (every character is one unit).
std::string arabicOfUnits(std::size_t units) {
  std::string out;
  // Every fourth character (n % 4 == 3) is a space, so 8 units give "ببب ببب " with two words;
  // both characters lie in the basic plane, so the unit count equals the character count even
  // though ب takes two UTF-8 bytes.
  for (std::size_t n = 0; n < units; ++n) out += n % 4 == 3 ? " " : "ب";
  return out;
}

// Puts a card on a page of its own and pushes that page, so the card has a snack-bar host and can
// be clicked. taps counts calls of the card's tap callback. That callback captures this, so each
// CardOnPage must stay where it was built.
struct CardOnPage {
  DictionaryEntryCard* card = nullptr;
  Page* page = nullptr;
  int taps = 0;
  CardOnPage(uitest::UiTestEnv& env, DictionaryEntry entry, std::string query = "") {
    auto p = std::make_unique<Page>(env.ctx(), "بطاقة");
    card = Gtk::make_managed<DictionaryEntryCard>(std::move(entry), env.settings(), std::move(query),
                                                  [this] { ++taps; });
    p->body().pack_start(*card, Gtk::PACK_SHRINK);
    card->show();
    // The raw pointer is taken before the move, because after the push the navigator owns the page
    // and p is empty.
    page = p.get();
    env.nav().push(std::move(p));
    // Runs pending main-loop work so the pushed page and card are laid out before the test reads
    // them.
    uitest::pump();
  }
};

// A flat copy of one Pango attribute, so tests compare plain numbers instead of walking Pango
// structures.
struct Attr {
  PangoAttrType type;
  unsigned start, end;
  std::uint32_t value;  // colours as 0xRRGGBB, sizes in Pango units, weights
};

std::vector<Attr> attrsOf(PangoAttrList* list) {
  std::vector<Attr> out;
  if (!list) return out;
  GSList* attrs = pango_attr_list_get_attributes(list);
  for (GSList* l = attrs; l; l = l->next) {
    auto* a = static_cast<PangoAttribute*>(l->data);
    // value stays 0 for attribute types other than colour, size and weight.
    Attr r{a->klass->type, a->start_index, a->end_index, 0};
    if (r.type == PANGO_ATTR_FOREGROUND || r.type == PANGO_ATTR_BACKGROUND) {
      const PangoColor& c = reinterpret_cast<PangoAttrColor*>(a)->color;
      // PangoColor channels are 16 bits wide, and >> 8 keeps the high byte of each. For example,
      // red 0xB6B6, green 0x8D8D and blue 0x4040 give 0xB68D40.
      r.value = (std::uint32_t(c.red >> 8) << 16) | (std::uint32_t(c.green >> 8) << 8) | std::uint32_t(c.blue >> 8);
    } else if (r.type == PANGO_ATTR_ABSOLUTE_SIZE || r.type == PANGO_ATTR_WEIGHT) {
      // An absolute size is stored in Pango units: 20 pt becomes 20 * PANGO_SCALE, which is 20480.
      r.value = static_cast<std::uint32_t>(reinterpret_cast<PangoAttrInt*>(a)->value);
    }
    out.push_back(r);
  }
  // pango_attr_list_get_attributes returns copies that the caller owns. They are freed here, so
  // the returned Attr values hold no pointers into Pango.
  g_slist_free_full(attrs, (GDestroyNotify)pango_attribute_destroy);
  return out;
}

// Returns the value of the first attribute of that type, or nullopt when the list is null or has
// none.
std::optional<std::uint32_t> attrValue(PangoAttrList* list, PangoAttrType type) {
  for (const auto& a : attrsOf(list)) {
    if (a.type == type) return a.value;
  }
  return std::nullopt;
}

std::optional<std::uint32_t> attrValue(Gtk::Label& label, PangoAttrType type) {
  return attrValue(gtk_label_get_attributes(label.gobj()), type);
}

std::vector<std::string> highlightedWords(const std::string& text, PangoAttrList* list) {
  std::vector<std::string> out;
  for (const auto& a : attrsOf(list)) {
    // Pango start and end indices count UTF-8 bytes, so they can slice the std::string directly.
    if (a.type == PANGO_ATTR_BACKGROUND) out.push_back(text.substr(a.start, a.end - a.start));
  }
  return out;
}

std::string clipboardText() {
  // wait_for_text spins the main loop until the clipboard answers with its text.
  return Gtk::Clipboard::get()->wait_for_text();
}

}  // namespace

TEST(DictionaryEntryCard, DefinitionCutAt420Units) {
  struct Case {
    std::string definition;
    std::string shown;
  };
  const std::string d420 = arabicOfUnits(420);
  const std::string d421 = arabicOfUnits(421);
  // A character outside the basic plane counts two units and is never cut in two.
  const std::string withEmoji = arabicOfUnits(419) + "\xF0\x9F\x98\x80";  // 421 units
  const Case cases[] = {
      {d420, d420},
      {d421, std::string(utf16Prefix(d421, 420)) + "..."},
      {withEmoji, arabicOfUnits(419) + "..."},
      {"قصير", "قصير"},
  };
  // These checks test the helper itself; if one failed, the cases above would be measuring the
  // wrong lengths.
  ASSERT_EQ(utf16Length(d420), 420u);
  ASSERT_EQ(utf16Length(d421), 421u);
  ASSERT_EQ(utf16Length(withEmoji), 421u);
  uitest::UiTestEnv env;
  for (const auto& c : cases) {
    // Each case pushes a fresh page holding its own card onto the same navigator.
    CardOnPage p(env, entryOf(c.definition));
    EXPECT_EQ(p.card->definitionView().text(), c.shown);
  }
}

TEST(DictionaryEntryCard, CopyPutsTheWholeDefinitionOnTheClipboard) {
  uitest::UiTestEnv env;
  const std::string definition = arabicOfUnits(500);
  CardOnPage p(env, entryOf(definition));
  // 500 units are more than 420, so the shown text is cut. That proves the clipboard receives the
  // full text, not what is on screen.
  ASSERT_NE(p.card->definitionView().text(), definition);
  EXPECT_EQ(p.card->copyButton().get_tooltip_text(), "نسخ الشرح");
  uitest::pumpFor(50ms);
  uitest::click(p.card->copyButton());
  ASSERT_TRUE(uitest::pumpUntil([&] { return p.page->snackHost().snackVisible(); }, 2s));
  // The card's clipboard form is the headword, an em dash and the lexicon title, then a newline
  // and the whole definition.
  EXPECT_EQ(clipboardText(), "كِتَاب — النهاية في غريب الحديث والأثر\n" + definition);
  EXPECT_TRUE(p.page->snackHost().snackVisible());
  EXPECT_EQ(p.page->snackHost().snackText(), "تم نسخ مادة المعجم");
  EXPECT_EQ(p.taps, 0) << "the copy button is not a tap on the card";

  // A click on the headword, unlike one on the copy button, reaches the card's tap callback.
  uitest::click(p.card->headwordLabel());
  EXPECT_TRUE(uitest::pumpUntil([&] { return p.taps == 1; }, 2s));
}

TEST(DictionaryEntryCard, RootPillOnlyWithARoot) {
  uitest::UiTestEnv env;
  {
    CardOnPage p(env, entryOf("تعريف", std::string("كتب")));
    ASSERT_NE(p.card->rootPill(), nullptr);
    EXPECT_EQ(p.card->rootPill()->text(), "الجذر: كتب");
  }
  {
    CardOnPage p(env, entryOf("تعريف", std::nullopt));
    EXPECT_EQ(p.card->rootPill(), nullptr);
    EXPECT_EQ(uitest::findLabel(*p.card, "الجذر: "), nullptr);
  }
}

TEST(DictionaryEntryCard, HighlightsTheQueryWordsOfTheCutText) {
  uitest::UiTestEnv env;
  const std::string definition = "الدعاء، ثم صارت اسما للعبادة المعروفة";
  {
    CardOnPage p(env, entryOf(definition), "");
    EXPECT_TRUE(highlightedWords(p.card->definitionView().text(), p.card->definitionView().attributes()).empty());
  }
  {
    // The query's tashkeel does not block the match, and "المعر" matches as a prefix. Each
    // highlight covers the whole word, including the attached "،" of "الدعاء،".
    CardOnPage p(env, entryOf(definition), "الدُّعاء المعر");
    EXPECT_EQ(highlightedWords(p.card->definitionView().text(), p.card->definitionView().attributes()), (std::vector<std::string>{"الدعاء،", "المعروفة"}));
    // The highlight background is the theme's secondary colour.
    EXPECT_EQ(attrValue(p.card->definitionView().attributes(), PANGO_ATTR_BACKGROUND), 0xB68D40u);
  }
}

TEST(DictionaryEntryCard, BadgeColoursByLexiconAndTheme) {
  struct Case {
    AppThemeMode mode;
    const char* slug;
    std::uint32_t text;
    const char* cssClass;
  } cases[] = {
      {AppThemeMode::warmPaper, "nihaya", 0x1B5E4A, "nihaya"},
      {AppThemeMode::light, "nihaya", 0x1B5E4A, "nihaya"},
      {AppThemeMode::light, "mashariq", 0x6B4C1E, "other"},
      {AppThemeMode::light, "Nihaya", 0x6B4C1E, "other"},
      {AppThemeMode::dark, "nihaya", 0x4DB696, "nihaya"},
      {AppThemeMode::dark, "gharib", 0x4DB696, "other"},
  };
  uitest::UiTestEnv env;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.slug);
    env.settings().setThemeMode(c.mode);
    CardOnPage p(env, entryOf("تعريف", "كتب", c.slug));
    EXPECT_EQ(attrValue(p.card->badgeLabel(), PANGO_ATTR_FOREGROUND), c.text);
    EXPECT_TRUE(p.card->badgeBox().get_style_context()->has_class(c.cssClass));
    // The background and border keep the lexicon colour in every theme.
    const auto bg = p.card->badgeBox().get_style_context()->get_background_color();
    const std::uint32_t colour = DictionaryEntryCard::dictionaryColor(c.slug);
    // Only the red channel is compared against dictionaryColor. Together with the 0.12 alpha, it
    // shows the badge background is a faint tint of the lexicon colour.
    EXPECT_NEAR(bg.get_red(), ((colour >> 16) & 0xFF) / 255.0, 0.01);
    EXPECT_NEAR(bg.get_alpha(), 0.12, 0.01);
    EXPECT_EQ(p.card->badgeLabel().get_ellipsize(), Pango::ELLIPSIZE_END);
  }
}

TEST(DictionaryEntryCard, HeadwordSizeFollowsTheFontSizeWithinItsClamp) {
  struct Case {
    double fontSize, card, page;
  } cases[] = {{16, 20, 22}, {18, 20, 22}, {22, 24, 26}, {34, 36, 38}};
  for (const auto& c : cases) {
    EXPECT_EQ(DictionaryEntryCard::headwordSize(c.fontSize), c.card) << c.fontSize;
    EXPECT_EQ(DictionaryEntryDetailScreen::headwordSize(c.fontSize), c.page) << c.fontSize;
  }
  uitest::UiTestEnv env;
  env.settings().setFontSize(18);
  CardOnPage p(env, entryOf("تعريف"));
  // At font size 18 the headword is headwordSize(18) = 20 pt, while the definition uses the font
  // size itself.
  EXPECT_EQ(attrValue(p.card->headwordLabel(), PANGO_ATTR_ABSOLUTE_SIZE), 20u * PANGO_SCALE);
  EXPECT_EQ(attrValue(p.card->definitionView().attributes(), PANGO_ATTR_ABSOLUTE_SIZE), 18u * PANGO_SCALE);
}

TEST(DictionaryEntryDetailScreen, ShowsTheEntryWithItsChipsAndCopiesIt) {
  uitest::UiTestEnv env;
  const std::string definition = arabicOfUnits(600);
  env.nav().push(makeDictionaryEntryDetailScreen(env.ctx(), entryOf(definition)));
  uitest::pump();
  auto* page = dynamic_cast<DictionaryEntryDetailScreen*>(env.nav().top());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->title(), "كِتَاب");
  const auto actions = page->appBar().actions().get_children();
  // The app bar holds exactly two actions, in this order: the font buttons first, then copy.
  ASSERT_EQ(actions.size(), 2u);
  EXPECT_EQ(actions[0], &page->fontButtons());
  EXPECT_EQ(actions[1], &page->copyButton());
  EXPECT_EQ(page->copyButton().get_tooltip_text(), "نسخ المادة كاملة");
  EXPECT_EQ(page->dictionaryLabel().get_text(), "النهاية في غريب الحديث والأثر");
  ASSERT_NE(page->rootChip(), nullptr);
  EXPECT_EQ(page->rootChip()->get_text(), "الجذر: كتب");
  EXPECT_EQ(page->letterChip().get_text(), "حرف: ك");
  // The whole definition, selectable, with no highlight.
  EXPECT_EQ(page->definitionLabel().get_text(), definition);
  EXPECT_TRUE(page->definitionLabel().get_selectable());
  EXPECT_FALSE(attrValue(page->definitionLabel(), PANGO_ATTR_BACKGROUND).has_value());

  page->copyButton().clicked();
  uitest::pump();
  // The entry page's clipboard form puts the title in parentheses instead of after a dash, and
  // always holds the whole definition.
  EXPECT_EQ(clipboardText(), "كِتَاب (النهاية في غريب الحديث والأثر)\n" + definition);
  EXPECT_EQ(page->snackHost().snackText(), "تم نسخ الشرح الكامل");
}

TEST(DictionaryEntryDetailScreen, WithoutARootOnlyTheLetterChip) {
  uitest::UiTestEnv env;
  env.nav().push(makeDictionaryEntryDetailScreen(env.ctx(), entryOf("تعريف", std::nullopt)));
  uitest::pump();
  auto* page = dynamic_cast<DictionaryEntryDetailScreen*>(env.nav().top());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->rootChip(), nullptr);
  EXPECT_EQ(page->letterChip().get_text(), "حرف: ك");
}

TEST(DictionaryEntryDetailScreen, FontButtonsResizeAtOnceWithinTheClamp) {
  uitest::UiTestEnv env;
  env.nav().push(makeDictionaryEntryDetailScreen(env.ctx(), entryOf("تعريف")));
  uitest::pump();
  auto* page = dynamic_cast<DictionaryEntryDetailScreen*>(env.nav().top());
  ASSERT_NE(page, nullptr);
  // 26 is the page's headwordSize(22), so the settings start at font size 22.
  EXPECT_EQ(attrValue(page->headwordLabel(), PANGO_ATTR_ABSOLUTE_SIZE), 26u * PANGO_SCALE);
  for (int i = 0; i < 10; ++i) page->fontButtons().enlargeButton().clicked();
  uitest::pump();
  // Ten enlarge clicks from 22 stop at 34, so the font size is clamped at 34 and the headword
  // reaches 34 + 4 = 38.
  EXPECT_EQ(env.settings().fontSize(), 34);
  EXPECT_EQ(attrValue(page->headwordLabel(), PANGO_ATTR_ABSOLUTE_SIZE), 38u * PANGO_SCALE);
  EXPECT_EQ(attrValue(page->definitionLabel(), PANGO_ATTR_ABSOLUTE_SIZE), 34u * PANGO_SCALE);
  for (int i = 0; i < 10; ++i) page->fontButtons().shrinkButton().clicked();
  uitest::pump();
  // Ten shrink clicks stop at 16, and the headword stays at its floor of 22.
  EXPECT_EQ(attrValue(page->headwordLabel(), PANGO_ATTR_ABSOLUTE_SIZE), 22u * PANGO_SCALE);
  EXPECT_EQ(attrValue(page->definitionLabel(), PANGO_ATTR_ABSOLUTE_SIZE), 16u * PANGO_SCALE);
}
