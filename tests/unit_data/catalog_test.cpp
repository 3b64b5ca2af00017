// The catalog: JSON mapping with its defaults, the preferences entry that may replace the
// asset, and broken documents.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/asset_bundle.h"
#include "core/preferences_store.h"
#include "data/catalog_repository.h"
#include "support.h"

namespace nurvel {
namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

// The asset exercises conversions and defaults: a number among the localized titles, a fractional
// death year and volume count, a numeric isbn, empty distributor and edition objects, a book with
// only a title, and one with null or mistyped fields and an unknown key.
constexpr const char* kAssetDocument = R"({
  "version": "2.1.0", "updated_at": "2024-01-01",
  "books": [
    {"id": "b1", "title_ar": "صحيح البخاري",
     "title_localized": {"fr": "Le Sahih", "en": "The Sahih", "de": 3},
     "language": "ar-fr", "category": "sharh",
     "author": {"name_ar": "البخاري", "death_hijri": 256.7, "death_gregorian": 870, "bio_ar": "إمام"},
     "summary_ar": "ملخص",
     "editions": [
       {"publisher": "دار", "muhaqqiq_or_translator": "محقق", "volumes": 2.9, "year": 1422,
        "isbn": 9789953, "indicative_price": 45.5, "currency": "EUR",
        "distributors": [{"name": "مكتبة", "region": "الرباط", "url": "https://example.org/b"}, {}]},
       {}
     ]},
    {"title_ar": "بلا مؤلف"},
    {"title_ar": null, "author": null, "editions": null, "language": 5, "extra": {"ignored": true}}
  ]
})";

class CatalogTest : public ::testing::Test {
 protected:
  // Writes the asset where the repository reads it, inside a fresh temporary root for each test.
  void SetUp() override { testsupport::writeFile(assets_ / "assets/catalog/nurvel_books_catalog.json", kAssetDocument); }
  DirectoryAssetBundle bundle() const { return DirectoryAssetBundle(assets_.path()); }
  // Builds a store at a fresh path and, when an entry is given, saves it under the catalog cache
  // key with the setter for its string or int64 alternative; any other alternative writes nothing.
  std::shared_ptr<PreferencesStore> prefsWith(const std::optional<PreferenceValue>& entry) {
    auto prefs = std::make_shared<PreferencesStore>(prefsDir_ / "prefs.json");
    if (entry) {
      std::visit(
          [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::string>) prefs->setString(CatalogRepository::kCacheKey, v);
            if constexpr (std::is_same_v<T, std::int64_t>) prefs->setInt(CatalogRepository::kCacheKey, v);
          },
          *entry);
    }
    return prefs;
  }
  TempDir assets_;
  TempDir prefsDir_;
};

TEST_F(CatalogTest, MapsTheDocumentWithItsDefaults) {
  // With no preferences store, only the asset is read.
  const auto repo = CatalogRepository::load(nullptr, bundle());
  const auto& books = repo.data().books;
  ASSERT_EQ(books.size(), 3u);

  const CatalogBook& b = books[0];
  EXPECT_EQ(b.titleAr, "صحيح البخاري");
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  // The number 3 among the localized titles becomes the text "3".
  EXPECT_EQ(b.titleLocalized, (Pairs{{"fr", "Le Sahih"}, {"en", "The Sahih"}, {"de", "3"}}));  // file order
  EXPECT_EQ(b.language, "ar-fr");
  EXPECT_EQ(b.category, "sharh");
  EXPECT_EQ(b.author.nameAr, "البخاري");
  // Whole-number fields are truncated, not rounded: 256.7 gives 256 and, below, 2.9 volumes give
  // 2; the numeric isbn becomes text.
  EXPECT_EQ(b.author.deathHijri, 256);
  EXPECT_EQ(b.author.deathGregorian, 870);
  ASSERT_EQ(b.editions.size(), 2u);
  const CatalogEdition& e = b.editions[0];
  EXPECT_EQ(e.volumes, 2);
  EXPECT_EQ(e.year, 1422);
  EXPECT_EQ(e.isbn, "9789953");
  EXPECT_EQ(e.indicativePrice, 45.5);
  EXPECT_EQ(e.currency, "EUR");
  ASSERT_EQ(e.distributors.size(), 2u);
  EXPECT_EQ(e.distributors[0].url, "https://example.org/b");
  EXPECT_EQ(e.distributors[1].name, "");
  // An empty edition falls back to one volume and USD, with year, isbn and price absent.
  const CatalogEdition& bare = b.editions[1];
  EXPECT_EQ(bare.volumes, 1);
  EXPECT_EQ(bare.currency, "USD");
  EXPECT_FALSE(bare.year);
  EXPECT_FALSE(bare.isbn);
  EXPECT_FALSE(bare.indicativePrice);

  const CatalogBook& noAuthor = books[1];
  EXPECT_EQ(noAuthor.author.nameAr, "");
  EXPECT_EQ(noAuthor.author.bioAr, "");
  EXPECT_FALSE(noAuthor.author.deathHijri);
  EXPECT_FALSE(noAuthor.author.deathGregorian);
  // A book without these keys gets language "ar" and category "hadith_collection".
  EXPECT_EQ(noAuthor.language, "ar");
  EXPECT_EQ(noAuthor.category, "hadith_collection");
  EXPECT_TRUE(noAuthor.titleLocalized.empty());

  // Null fields count as absent, and the unknown key extra is ignored.
  const CatalogBook& nulls = books[2];
  EXPECT_EQ(nulls.titleAr, "");
  EXPECT_EQ(nulls.language, "5");  // any value in text form
  EXPECT_TRUE(nulls.editions.empty());
}

TEST_F(CatalogTest, WrongTypesMakeTheDocumentInvalid) {
  // Each document has one value of a type the mapper refuses; 1e300 is a number, but too large for
  // the integer volume count.
  const std::vector<const char*> documents = {
      R"({"books": {}})",
      R"({"books": [5]})",
      R"({"books": [{"author": "البخاري"}]})",
      R"({"books": [{"title_localized": ["fr"]}]})",
      R"({"books": [{"editions": {}}]})",
      R"({"books": [{"editions": [{"volumes": "2"}]}]})",
      R"({"books": [{"editions": [{"year": true}]}]})",
      R"({"books": [{"editions": [{"indicative_price": "10"}]}]})",
      R"({"books": [{"editions": [{"distributors": "x"}]}]})",
      R"({"books": [{"editions": [{"distributors": [7]}]}]})",
      R"({"books": [{"author": {"death_hijri": "256"}}]})",
      R"({"books": [{"editions": [{"volumes": 1e300}]}]})",
  };
  for (const char* document : documents) {
    SCOPED_TRACE(document);
    EXPECT_THROW(CatalogData::fromJsonText(document), CatalogFormatError);
  }
  // A top-level array is a format error, unparseable text surfaces as the JSON library's
  // parse_error, and an empty object is a catalog with no books.
  EXPECT_THROW(CatalogData::fromJsonText("[]"), CatalogFormatError);
  EXPECT_THROW(CatalogData::fromJsonText("{\"books\": ["), nlohmann::json::parse_error);
  EXPECT_TRUE(CatalogData::fromJsonText("{}").books.empty());
}

TEST_F(CatalogTest, ThePreferencesEntryReplacesTheAssetOnlyWhenValid) {
  struct Case {
    const char* name;
    std::optional<PreferenceValue> entry;
    std::size_t books;  // 1: the entry was used, 3: the asset
  };
  // The entry under kCacheKey replaces the asset only when it is a string holding a valid catalog;
  // every other case falls back to the asset's three books.
  const std::vector<Case> cases = {
      {"missing", std::nullopt, 3},
      {"empty", PreferenceValue(std::string()), 3},
      {"array at the top", PreferenceValue(std::string("[]")), 3},
      {"not JSON", PreferenceValue(std::string("{\"books\": [")), 3},
      {"wrong type inside", PreferenceValue(std::string("{\"books\": [{\"editions\": 3}]}")), 3},
      {"not a text", PreferenceValue(std::int64_t{5}), 3},
      {"valid", PreferenceValue(std::string("{\"books\": [{\"title_ar\": \"من الذاكرة\"}]}")), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts without a preferences file.
    fs::remove(prefsDir_ / "prefs.json");
    auto prefs = prefsWith(c.entry);
    // Snapshot of the file, empty when absent, to show that loading writes nothing.
    const std::string before = fs::exists(prefs->filePath()) ? testsupport::readFile(prefs->filePath()) : "";
    const auto repo = CatalogRepository::load(prefs.get(), bundle());
    EXPECT_EQ(repo.data().books.size(), c.books);
    // The entry is read, never written.
    const std::string after = fs::exists(prefs->filePath()) ? testsupport::readFile(prefs->filePath()) : "";
    EXPECT_EQ(after, before);
  }
}

TEST_F(CatalogTest, ABrokenOrMissingAssetFailsWithItsError) {
  // A broken asset raises the error of the step that failed: a format error, a JSON parse error,
  // or an AssetError for text that is not UTF-8.
  testsupport::writeFile(assets_ / "assets/catalog/nurvel_books_catalog.json", "{\"books\": 3}");
  EXPECT_THROW(CatalogRepository::load(nullptr, bundle()), CatalogFormatError);
  testsupport::writeFile(assets_ / "assets/catalog/nurvel_books_catalog.json", "{\"books\": [");
  EXPECT_THROW(CatalogRepository::load(nullptr, bundle()), nlohmann::json::parse_error);
  testsupport::writeFile(assets_ / "assets/catalog/nurvel_books_catalog.json", "{\"books\": [\"\xff\"]}");
  EXPECT_THROW(CatalogRepository::load(nullptr, bundle()), AssetError);  // not UTF-8
  fs::remove(assets_ / "assets/catalog/nurvel_books_catalog.json");
  // A missing asset raises an AssetError naming its path.
  try {
    CatalogRepository::load(nullptr, bundle());
    ADD_FAILURE() << "no error";
  } catch (const AssetError& e) {
    EXPECT_NE(std::string(e.what()).find("assets/catalog/nurvel_books_catalog.json"), std::string::npos);
  }
  // A valid preferences entry still serves when the asset is broken.
  auto prefs = prefsWith(PreferenceValue(std::string("{\"books\": []}")));
  EXPECT_TRUE(CatalogRepository::load(prefs.get(), bundle()).data().books.empty());
}

// Keys resolve under the bundle root; parent steps, absolute paths and the empty key are refused.
TEST(DirectoryAssetBundle, ReadsAssetsAndRefusesNamesOutsideItsRoot) {
  TempDir dir;
  testsupport::writeFile(dir / "assets/a.txt", "نص");
  DirectoryAssetBundle bundle(dir.path());
  EXPECT_EQ(bundle.readText("assets/a.txt"), "نص");
  // Each of the two Arabic letters takes two bytes in UTF-8, hence 4.
  EXPECT_EQ(bundle.readBytes("assets/a.txt").size(), 4u);
  for (const char* key : {"../a.txt", "/etc/passwd", "assets/../../x", ""}) {
    SCOPED_TRACE(key);
    EXPECT_THROW(bundle.readBytes(key), AssetError);
  }
  EXPECT_THROW(bundle.readBytes("assets"), AssetError);  // a directory is no asset
  testsupport::writeFile(dir / "assets/empty", "");
  // An empty file is a valid asset with no bytes.
  EXPECT_TRUE(bundle.readBytes("assets/empty").empty());
  testsupport::writeFile(dir / "assets/bad.txt", "\xc3\x28 \xed\xa0\x80");
  // readText refuses bytes that are not valid UTF-8, while readBytes returns all six unchanged.
  EXPECT_THROW(bundle.readText("assets/bad.txt"), AssetError);
  EXPECT_EQ(bundle.readBytes("assets/bad.txt").size(), 6u);
}

}  // namespace
}  // namespace nurvel
