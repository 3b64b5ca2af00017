// Every hadith, read as the lists read it: the card and the hadith page offer a tree exactly
// when the tree page has one to draw. On the test database the offer is followed through the
// real widgets; on the full database (skipped without it) every row is checked against the
// tree page's own look-up, and the widgets for a hadith that has none.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "data/isnad_tree_decoder.h"
#include "data/nurvel_db.h"
#include "data/sqlite.h"
#include "test_database.h"
#include "ui/screens/hadith_detail_screen.h"
#include "ui/screens/isnad_tree_screen.h"
#include "ui/widgets/hadith_card.h"
#include "ui_test_harness.h"

using namespace nurvel;
using namespace nurvel::ui;

namespace {

std::vector<HadithRecord> everyHadith(NurvelDatabase& db) {
  auto connection = sqlite::Connection::openReadOnly(db.path());
  auto stmt = connection.prepare("SELECT id FROM hadiths ORDER BY id");
  std::vector<std::int64_t> ids;
  while (stmt.step()) ids.push_back(stmt.getInt("id"));
  return db.getHadithsByIds(ids);
}

bool storedTree(NurvelDatabase& db, std::int64_t hadithId) {
  try {
    return db.getIsnadTree(hadithId).has_value();
  } catch (const IsnadTreeFormatError&) {
    // The row is there; the page says it cannot be read.
    return true;
  }
}

// Checks the rows alone and returns how many offer a tree. The other way round too: a hadith
// that offers none has no tree under its link, nor of its own where its collection keeps chains.
std::size_t checkOffers(NurvelDatabase& db, const std::vector<HadithRecord>& hadiths) {
  std::map<std::int64_t, bool> fullIsnad;
  for (const CollectionInfo& c : db.getCollections()) fullIsnad[c.id] = c.hasFullIsnad;
  std::size_t offered = 0;
  for (const HadithRecord& h : hadiths) {
    const auto treeId = treeHadithIdFor(h);
    EXPECT_EQ(treeId.has_value(), h.hasTree) << h.id;
    if (h.hasTree) {
      ++offered;
      EXPECT_TRUE(storedTree(db, *treeId)) << h.collectionTitleAr << " " << h.hadithNumber << " offers a tree it lacks";
    } else if (h.linkedSahihHadithId) {
      EXPECT_FALSE(storedTree(db, *h.linkedSahihHadithId)) << h.id << " hides the tree of its link";
    } else if (fullIsnad[h.collectionId]) {
      EXPECT_FALSE(storedTree(db, h.id)) << h.id << " hides its own tree";
    }
  }
  return offered;
}

// The card, the hadith page and the tree page the card's button opens, as a user meets them.
void checkWidgets(uitest::UiTestEnv& env, UiContext& ctx, const HadithRecord& h) {
  SCOPED_TRACE(h.collectionTitleAr + " " + h.hadithNumber);
  Gtk::Box holder;
  HadithCard* card = HadithCard::makeManaged(ctx, h, "");
  holder.add(*card);
  EXPECT_EQ(card->isnadButtonShown(), h.hasTree);

  const auto depth = env.nav().depth();
  ctx.nav.push(makeHadithDetailScreen(ctx, h));
  uitest::pump();
  auto* detail = dynamic_cast<HadithDetailScreen*>(env.nav().top());
  ASSERT_NE(detail, nullptr);
  EXPECT_EQ(detail->treeButton() != nullptr, h.hasTree);
  env.nav().pop();
  uitest::pump();

  if (!card->isnadButtonShown()) return;
  card->isnadButton().clicked();
  uitest::pump();
  ASSERT_EQ(env.nav().depth(), depth + 1);
  auto* page = dynamic_cast<IsnadTreeScreen*>(env.nav().top());
  ASSERT_NE(page, nullptr);
  // A stored tree that cannot be read is the one way the page may show none.
  if (!page->hasTree()) EXPECT_THROW(ctx.db.getIsnadTree(*treeHadithIdFor(h)), IsnadTreeFormatError);
  env.nav().pop();
  uitest::pump();
}

}  // namespace

TEST(TreeOffer, EveryFixtureHadith) {
  uitest::UiTestEnv env;
  env.nav().push(std::make_unique<Page>(env.ctx(), "الرئيسية"));  // the page below
  const auto hadiths = everyHadith(env.db());
  ASSERT_GT(hadiths.size(), 20u);
  EXPECT_GT(checkOffers(env.db(), hadiths), 0u);
  for (const HadithRecord& h : hadiths) checkWidgets(env, env.ctx(), h);
}

TEST(TreeOffer, EveryHadithOfTheFullDatabase) {
  const std::filesystem::path path = NURVEL_DB_ASSET;
  std::optional<NurvelDatabase> db;
  try {
    if (std::filesystem::exists(path)) db.emplace(NurvelDatabase::openAtPath(path));
  } catch (const std::exception&) {
  }
  if (!db || db->isSample()) GTEST_SKIP() << "no full database at " << path;
  const auto hadiths = everyHadith(*db);
  const std::size_t offered = checkOffers(*db, hadiths);
  EXPECT_GT(offered, hadiths.size() / 2);

  // The widgets for the first hadith that has no tree of its own or by a link (the Muwatta's
  // reports without a chain of their own were offered one before), and for one that has.
  uitest::UiTestEnv env;
  env.nav().push(std::make_unique<Page>(env.ctx(), "الرئيسية"));
  UiContext ctx{*db, env.settings(), env.ctx().catalog, env.registry(), env.nav()};
  for (const HadithRecord& h : hadiths) {
    if (!h.hasTree && !h.linkedSahihHadithId) {
      checkWidgets(env, ctx, h);
      break;
    }
  }
  const auto bukhari1 = db->getHadithByCollectionAndNumber(1, "1");
  ASSERT_TRUE(bukhari1);
  checkWidgets(env, ctx, *bukhari1);
}
