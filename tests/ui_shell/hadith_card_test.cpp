// HadithCard on records of the test database: chip colours, the tree-button rule, the sanad
// box and its size clamps, highlighting, copying and bookmarking.
#include <gtest/gtest.h>

#include <gtkmm/clipboard.h>
#include <pango/pango.h>

#include "test_database.h"
#include "data/citation.h"
#include "ui/widgets/hadith_card.h"
#include "ui/navigator.h"
#include "ui_test_harness.h"

using namespace nurvel;
using namespace nurvel::ui;
using namespace std::chrono_literals;

namespace {

// Fetches the record by id and throws with the id in the message when it is absent, so a missing
// fixture row fails the test with a clear reason instead of dereferencing an empty optional.
HadithRecord recordOf(NurvelDatabase& db, std::int64_t id) {
  auto r = db.getHadithById(id);
  if (!r) throw std::runtime_error("fixture hadith missing: " + std::to_string(id));
  return *r;
}

// A page holding one card, so the card has a snack-bar host and is on screen.
struct CardOnPage {
  // The harness the card's page is pushed onto; a CardOnPage must not outlive it, since the
  // navigator inside it owns the page.
  uitest::UiTestEnv& env;
  // Made managed, so the page body owns the card; the pointer stays valid only while the page is
  // on the navigator.
  HadithCard* card = nullptr;
  Page* page = nullptr;
  // Bumped by the two callbacks given to the card; tests compare them to tell a tap on the body
  // from a click on the tree button.
  int taps = 0, isnadOpens = 0;

  // An empty query means no highlighting; a showSanad of nullopt leaves the sanad box to the
  // settings, as the sanad-box test below shows.
  CardOnPage(uitest::UiTestEnv& e, HadithRecord record, std::string query = "",
             std::optional<bool> showSanad = std::nullopt)
      : env(e) {
    auto p = std::make_unique<Page>(env.ctx(), "بطاقة");
    // Both callbacks capture this, so the struct must stay at its address for as long as the card
    // can call them.
    card = Gtk::make_managed<HadithCard>(std::move(record), env.settings(), std::move(query), showSanad,
                                         [this] { ++taps; }, [this] { ++isnadOpens; });
    // PACK_SHRINK gives the card its natural height in the page body.
    p->body().pack_start(*card, Gtk::PACK_SHRINK);
    card->show();
    // Taken before the move, because p is empty once the navigator holds the page.
    page = p.get();
    env.nav().push(std::move(p));
    // Lets the page map and take its style before any test reads labels, colours or attributes.
    uitest::pump();
  }
};

// Returns the label's absolute font size in points: the last PANGO_ATTR_ABSOLUTE_SIZE value in the
// list, divided by PANGO_SCALE (16384 / 1024 gives 16). It returns 0 when no such attribute is
// set.
double absoluteSizeOf(Gtk::Label& label) {
  PangoAttrList* list = gtk_label_get_attributes(label.gobj());
  double size = 0;
  // pango_attr_list_get_attributes returns copies, which is why the list is freed with each
  // attribute destroyed at the end.
  GSList* attrs = pango_attr_list_get_attributes(list);
  for (GSList* l = attrs; l; l = l->next) {
    auto* a = static_cast<PangoAttribute*>(l->data);
    if (a->klass->type == PANGO_ATTR_ABSOLUTE_SIZE) size = reinterpret_cast<PangoAttrInt*>(a)->value / double(PANGO_SCALE);
  }
  g_slist_free_full(attrs, (GDestroyNotify)pango_attribute_destroy);
  return size;
}

// Collects the start and end of every weight-700 (bold) attribute. These are byte offsets into the
// UTF-8 text, which is why the highlight test can pass them straight to substr.
std::vector<std::pair<unsigned, unsigned>> boldRanges(Gtk::Label& label) {
  std::vector<std::pair<unsigned, unsigned>> out;
  GSList* attrs = pango_attr_list_get_attributes(gtk_label_get_attributes(label.gobj()));
  for (GSList* l = attrs; l; l = l->next) {
    auto* a = static_cast<PangoAttribute*>(l->data);
    if (a->klass->type == PANGO_ATTR_WEIGHT && reinterpret_cast<PangoAttrInt*>(a)->value == 700)
      out.emplace_back(a->start_index, a->end_index);
  }
  g_slist_free_full(attrs, (GDestroyNotify)pango_attribute_destroy);
  return out;
}

// The foreground colour resolved for the widget's current state flags, so it reflects whichever
// theme's CSS is loaded.
Gdk::RGBA colorOf(Gtk::Widget& w) { return w.get_style_context()->get_color(w.get_state_flags()); }

}  // namespace

// collectionClass matches slugs exactly and case-sensitively: "Bukhari" and the empty slug both
// fall to "other", like an unknown slug such as "riyad".
TEST(HadithCard, ReferenceChipColourBySlug) {
  struct Case {
    std::string slug;
    const char* cssClass;
  } cases[] = {{"bukhari", "bukhari"}, {"muslim", "muslim"},   {"riyad", "other"},       {"Bukhari", "other"},
               {"", "other"},           {"abudawud", "abudawud"}, {"tirmidhi", "tirmidhi"}, {"nasai", "nasai"},
               {"ibnmajah", "ibnmajah"}, {"malik", "malik"}};
  for (const auto& c : cases) EXPECT_STREQ(HadithCard::collectionClass(c.slug), c.cssClass) << c.slug;

  uitest::UiTestEnv env;
  CardOnPage bukhari(env, recordOf(env.db(), fixture::kHadithNiyyat));
  EXPECT_EQ(bukhari.card->referenceLabel().get_text(), "صحيح البخاري • 1");
  EXPECT_TRUE(bukhari.card->referenceChip().get_style_context()->has_class("bukhari"));
  // Gives the style time to settle before the computed colour is read; the dark-theme switch below
  // waits in the same way.
  uitest::pumpFor(260ms);
  // Warm paper: the text takes the collection colour (dark green).
  auto fg = colorOf(bukhari.card->referenceLabel());
  // get_red and get_green are fractions from 0 to 1, scaled to 0–255 and compared within 1 to
  // absorb rounding.
  EXPECT_NEAR(fg.get_red() * 255, 0x1B, 1);
  EXPECT_NEAR(fg.get_green() * 255, 0x5E, 1);
  // Dark theme: the text takes the theme's primary; fill and border keep the collection colour.
  env.settings().setThemeMode(AppThemeMode::dark);
  uitest::pumpFor(300ms);
  fg = colorOf(bukhari.card->referenceLabel());
  EXPECT_NEAR(fg.get_red() * 255, 0x4D, 1);
  EXPECT_NEAR(fg.get_green() * 255, 0xB6, 1);
  EXPECT_NEAR(fg.get_blue() * 255, 0x96, 1);
  // gtk_style_context_get hands back a newly allocated GdkRGBA, which is why it is released with
  // gdk_rgba_free after the checks. The fill keeps the collection's red channel at a low alpha
  // near 0.12.
  GdkRGBA* bg = nullptr;
  gtk_style_context_get(bukhari.card->referenceChip().get_style_context()->gobj(), GTK_STATE_FLAG_NORMAL,
                        "background-color", &bg, nullptr);
  ASSERT_NE(bg, nullptr);
  EXPECT_NEAR(bg->red * 255, 0x1B, 1);
  EXPECT_NEAR(bg->alpha, 0.12, 0.01);
  gdk_rgba_free(bg);
}

TEST(HadithCard, TreeButtonOnlyWhereATreeIsStored) {
  uitest::UiTestEnv env;
  struct Case {
    std::int64_t id;
    bool shown;
  } cases[] = {
      {5, true},                              // Riyad with a linked sahih hadith
      {8, false},                             // Riyad without one
      {fixture::kHadithNiyyat, true},         // Bukhari
      {fixture::kHadithNoCompanion, true},    // Bukhari without a companion
      {4, false},                             // Muslim without a stored tree
  };
  // Each case pushes a new page onto the same navigator, so the pages pile up. A fresh CardOnPage
  // per case keeps the counters at zero for each case.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    CardOnPage on(env, recordOf(env.db(), c.id));
    EXPECT_EQ(on.card->isnadButtonShown(), c.shown);
    EXPECT_TRUE(uitest::isShown(on.card->copyButton()));
    EXPECT_TRUE(uitest::isShown(on.card->bookmarkButton()));
    if (c.shown) {
      EXPECT_TRUE(uitest::isShown(on.card->isnadButton()));
      // clicked() emits the signal directly; only isnadOpens may change, since the tree button is
      // not a tap on the card.
      on.card->isnadButton().clicked();
      EXPECT_EQ(on.isnadOpens, 1);
      EXPECT_EQ(on.taps, 0);
    }
  }
}

TEST(HadithCard, SanadBoxFollowsTheInputOrTheSetting) {
  uitest::UiTestEnv env;
  const auto record = recordOf(env.db(), fixture::kHadithNiyyat);
  struct Case {
    std::optional<bool> input;
    bool setting;
    bool shown;
  } cases[] = {
      {false, true, false}, {true, false, true}, {std::nullopt, true, true}, {std::nullopt, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.input.has_value()) + std::to_string(c.input.value_or(false)) + std::to_string(c.setting));
    // Set before the card is built, because a card with no explicit input reads the setting when
    // it is constructed.
    env.settings().setShowSanadInResults(c.setting);
    CardOnPage on(env, record, "", c.input);
    EXPECT_EQ(on.card->sanadShown(), c.shown);
    if (c.shown) EXPECT_EQ(on.card->sanadLabel().get_text(), record.sanadAr);
  }
  // An empty sanad never shows a box.
  auto noSanad = record;
  noSanad.sanadAr = "";
  // Even an explicit true cannot show a box for an empty sanad.
  CardOnPage on(env, noSanad, "", true);
  EXPECT_FALSE(on.card->sanadShown());
  // Absent input: the card follows a later change of the setting by itself.
  env.settings().setShowSanadInResults(false);
  CardOnPage follows(env, record);
  EXPECT_FALSE(follows.card->sanadShown());
  // Only the card built without an input follows this later change; the pump lets the settings
  // signal reach it.
  env.settings().setShowSanadInResults(true);
  uitest::pump();
  EXPECT_TRUE(follows.card->sanadShown());
}

TEST(HadithCard, SanadSizeIsClampedAndMatnFollowsTheFontSize) {
  struct Case {
    double font, sanad;
  } cases[] = {{16, 14}, {34, 28}, {20, 17}, {22, 19}};
  // Checks the exact mapping from font size to sanad size for these four sizes (16→14, 20→17,
  // 22→19, 34→28) before the same sizes are applied live through the settings.
  for (const auto& c : cases) EXPECT_EQ(HadithCard::sanadFontSize(c.font), c.sanad) << c.font;

  uitest::UiTestEnv env;
  CardOnPage on(env, recordOf(env.db(), fixture::kHadithNiyyat), "", true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.font);
    env.settings().setFontSize(c.font);
    uitest::pump();
    // Exact double comparison holds because absoluteSizeOf divides a whole Pango value by
    // PANGO_SCALE, which gives these sizes exactly.
    EXPECT_DOUBLE_EQ(absoluteSizeOf(on.card->sanadLabel()), c.sanad);
    EXPECT_DOUBLE_EQ(absoluteSizeOf(on.card->matnLabel()), c.font);
  }
}

TEST(HadithCard, QueryWordsAreHighlightedEmptyQueryIsOnePlainRun) {
  uitest::UiTestEnv env;
  const auto record = recordOf(env.db(), fixture::kHadithNiyyat);
  CardOnPage plain(env, record, "");
  // With an empty query the label text is the matn unchanged and carries no bold run.
  EXPECT_EQ(plain.card->matnLabel().get_text(), record.matnAr);
  EXPECT_TRUE(boldRanges(plain.card->matnLabel()).empty());

  // Typed without diacritics, matching the vocalised matn.
  CardOnPage hl(env, record, "الاعمال بالنيات");
  // The query has no diacritics, yet each of its two words marks one vocalised word of the matn.
  // The second range also covers the comma attached to its word.
  const auto ranges = boldRanges(hl.card->matnLabel());
  ASSERT_EQ(ranges.size(), 2u);
  const std::string text = hl.card->matnLabel().get_text();
  EXPECT_EQ(text.substr(ranges[0].first, ranges[0].second - ranges[0].first), "الأَعْمَالُ");
  EXPECT_EQ(text.substr(ranges[1].first, ranges[1].second - ranges[1].first), "بِالنِّيَّاتِ،");
}

TEST(HadithCard, TheLeadVerdictOnOneLine) {
  uitest::UiTestEnv env;
  struct Case {
    std::int64_t id;
    const char* text;  // nullptr: no verdict shown
    const char* cssClass;
  } cases[] = {
      {fixture::kHadithSunna, "الألباني: صحيح", "sahih"},
      {301, "الألباني: ضعيف", "daif"},
      {310, "الألباني: حسن", "hasan"},
      {312, "الألباني: موضوع", "mawdu"},
      {302, nullptr, nullptr},                   // a hadith of the Sunan no scholar graded
      {fixture::kHadithNiyyat, nullptr, nullptr}, // al-Bukhari: the collection is its status
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    CardOnPage on(env, recordOf(env.db(), c.id));
    EXPECT_EQ(on.card->verdictShown(), c.text != nullptr);
    if (!c.text) continue;
    EXPECT_EQ(on.card->verdictLabel().get_text(), c.text);
    EXPECT_TRUE(on.card->verdictLabel().get_parent()->get_style_context()->has_class(c.cssClass));
    // The source's own words as its tooltip.
    EXPECT_EQ(on.card->verdictLabel().get_parent()->get_tooltip_text().substr(0, 10), "Al-Albani:");
    // Every case that shows a verdict here comes from Abu Dawud or al-Tirmidhi, so the chip's
    // class is chosen by collection id.
    EXPECT_TRUE(on.card->referenceChip().get_style_context()->has_class(
        on.card->record().collectionId == fixture::kAbuDawud ? "abudawud" : "tirmidhi"));
  }
}

TEST(HadithCard, CopyCitesEveryVerdict) {
  uitest::UiTestEnv env;
  // Built through makeManaged from the context rather than CardOnPage, so no tap counters are
  // wired.
  auto* card = HadithCard::makeManaged(env.ctx(), recordOf(env.db(), fixture::kHadithSunna), "");
  auto p = std::make_unique<Page>(env.ctx(), "بطاقة");
  p->body().pack_start(*card, Gtk::PACK_SHRINK);
  card->show();
  env.nav().push(std::move(p));
  uitest::pump();
  // The card shows one verdict; its copy, like the hadith page's, cites them all.
  card->copyButton().clicked();
  uitest::pump();
  // wait_for_text runs the main loop until the clipboard answers, so the copied text is read back
  // through the toolkit.
  const std::string clip = Gtk::Clipboard::get()->wait_for_text();
  EXPECT_NE(clip.find("\nرواه أبو داود في سننه، كتاب السنة، باب في لزوم السنة، رقم 4607\n"
                      "قال الألباني: صحيح، وقال شعيب الأرناؤوط: إسناده صحيح"),
            std::string::npos)
      << clip;
  // Its other place is chipped by the short name of its collection.
  EXPECT_NE(uitest::findLabel(card->placesRow(), "الترمذي 2676"), nullptr);
}

TEST(HadithCard, CopyPutsTheHadithAndItsReferenceOnTheClipboard) {
  uitest::UiTestEnv env;
  auto record = recordOf(env.db(), fixture::kHadithNiyyat);
  record.bookTitleAr = "كتاب (بدء) الوحي";
  CardOnPage on(env, record);
  on.card->copyButton().clicked();
  uitest::pump();
  const std::string expected = formatCitation(record);
  // The card's clipboard text is the shared citation format, not a format of its own.
  EXPECT_EQ(HadithCard::clipboardText(record), expected);
  EXPECT_EQ(Gtk::Clipboard::get()->wait_for_text(), expected);
  // The book title keeps its own parentheses; the text comes first, then the reference.
  EXPECT_EQ(expected.rfind("«" + record.matnAr + "»\nرواه البخاري في صحيحه، كتاب (بدء) الوحي، ", 0), 0u) << expected;
  EXPECT_NE(expected.find("، رقم 1"), std::string::npos);
  EXPECT_TRUE(on.page->snackHost().snackVisible());
  EXPECT_EQ(on.page->snackHost().snackText(), "تم نسخ الحديث مع مصدره");
  EXPECT_EQ(on.taps, 0);  // the copy button is not a tap on the card
  // Gone after two seconds (not four).
  uitest::pumpFor(1500ms);
  EXPECT_TRUE(on.page->snackHost().snackVisible());
  EXPECT_TRUE(uitest::pumpUntil([&] { return !on.page->snackHost().snackVisible(); }, 1500ms));
}

TEST(HadithCard, BookmarkButtonTogglesWithItsIconAndTooltip) {
  uitest::UiTestEnv env;
  CardOnPage on(env, recordOf(env.db(), fixture::kHadithNiyyat));
  auto& button = on.card->bookmarkButton();
  EXPECT_EQ(button.get_tooltip_text(), "حفظ");
  EXPECT_FALSE(button.get_style_context()->has_class("bookmark-on"));
  button.clicked();
  uitest::pump();
  EXPECT_TRUE(env.settings().isBookmarked(fixture::kHadithNiyyat));
  EXPECT_EQ(button.get_tooltip_text(), "إزالة من المحفوظات");
  EXPECT_TRUE(button.get_style_context()->has_class("bookmark-on"));
  // The filled icon is drawn in the theme's secondary colour.
  auto* image = dynamic_cast<Gtk::Image*>(button.get_child());
  ASSERT_NE(image, nullptr);
  auto filled = image->get_pixbuf();
  ASSERT_TRUE(filled);
  EXPECT_EQ(filled->get_width(), 21);
  // The pixel at column 10, row 10: row times rowstride plus column times channels, whose first
  // three bytes are red, green and blue.
  const guint8* px = filled->get_pixels() + 10 * filled->get_rowstride() + 10 * filled->get_n_channels();
  EXPECT_NEAR(px[0], 0xB6, 2);
  EXPECT_NEAR(px[1], 0x8D, 2);
  EXPECT_NEAR(px[2], 0x40, 2);
  env.settings().setThemeMode(AppThemeMode::dark);
  uitest::pump();
  // Read again from the image's current pixbuf, so the check sees what is drawn after the theme
  // change.
  px = image->get_pixbuf()->get_pixels() + 10 * image->get_pixbuf()->get_rowstride() + 10 * image->get_pixbuf()->get_n_channels();
  EXPECT_NEAR(px[0], 0xD4, 2);
  button.clicked();
  uitest::pump();
  EXPECT_FALSE(env.settings().isBookmarked(fixture::kHadithNiyyat));
  EXPECT_EQ(button.get_tooltip_text(), "حفظ");
  // Once unbookmarked, the image shows the named outline icon again.
  EXPECT_EQ(image->get_icon_name(), "bookmark-new-symbolic");
  EXPECT_EQ(on.taps, 0);
}

TEST(HadithCard, BadgesForCompanionAndCitation) {
  uitest::UiTestEnv env;
  struct Case {
    std::int64_t id;
    std::size_t badges;
  } cases[] = {{fixture::kHadithNiyyat, 1}, {fixture::kHadithNoCompanion, 1}, {5, 2}, {40, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    CardOnPage on(env, recordOf(env.db(), c.id));
    EXPECT_EQ(on.card->badgesShown(), c.badges > 0);
    EXPECT_EQ(on.card->badgeRow().get_visible(), c.badges > 0);
    // The row's visibility follows whether any badge exists, and its child count equals the number
    // of badges: two for case 5 and none for 40.
    EXPECT_EQ(on.card->badgeRow().get_children().size(), c.badges);
  }
}

TEST(HadithCard, AClickOnTheCardBodyIsATap) {
  uitest::UiTestEnv env;
  CardOnPage on(env, recordOf(env.db(), fixture::kHadithNiyyat));
  // Gives the page time to be on screen so the synthetic click lands on a mapped widget.
  uitest::pumpFor(50ms);
  uitest::click(on.card->matnLabel());
  // The click arrives through the event loop, hence the wait. A click on the copy button just
  // after must leave the count at 1.
  ASSERT_TRUE(uitest::pumpUntil([&] { return on.taps == 1; }, 2s));
  uitest::click(on.card->copyButton());
  uitest::pumpFor(50ms);
  EXPECT_EQ(on.taps, 1);
}

TEST(HadithCard, BookLineCarriesTheBabCutAtAWord) {
  uitest::UiTestEnv env;
  auto record = recordOf(env.db(), fixture::kHadithNiyyat);
  record.bookTitleAr = "كتاب الإيمان";
  record.babAr = "باب الحياء من الإيمان";
  {
    CardOnPage on(env, record);
    EXPECT_EQ(on.card->bookTitleLabel().get_text(), "كتاب الإيمان — باب الحياء من الإيمان");
  }
  std::string longBab = "باب";
  // "باب" plus 40 copies of " بيان": each Arabic letter takes 2 bytes in UTF-8, so this is 6 + 40
  // × 9 = 366 bytes.
  for (int i = 0; i < 40; ++i) longBab += " بيان";
  record.babAr = longBab;
  CardOnPage on(env, record);
  const std::string shown = on.card->bookTitleLabel().get_text();
  EXPECT_EQ(shown.rfind("كتاب الإيمان — باب بيان", 0), 0u);
  // The shown line ends in a whole word followed by the ellipsis, so the cut falls between words,
  // and the result is shorter than title and bab together.
  EXPECT_EQ(shown.substr(shown.size() - std::string("بيان…").size()), "بيان…") << shown;
  EXPECT_LT(shown.size(), record.bookTitleAr.size() + longBab.size());
}
