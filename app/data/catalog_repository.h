#pragma once
// The book catalog: printed hadith books with their authors, editions and distributors, read
// once at start-up from the preferences entry "nurvel_books_catalog_cache_v1" when it holds a
// valid document (the program never writes that entry), otherwise from the catalog asset.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace nurvel {

class AssetBundle;
class PreferencesStore;

// A catalog document with a value of the wrong JSON type; the message names the key.
class CatalogFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct CatalogDistributor {
  std::string name;
  std::string region;
  std::string url;
  static CatalogDistributor fromJson(const nlohmann::ordered_json& object);
};

struct CatalogEdition {
  std::string publisher;
  std::string muhaqqiqOrTranslator;
  std::int64_t volumes = 1;
  std::optional<std::int64_t> year;
  std::optional<std::string> isbn;
  std::optional<double> indicativePrice;
  std::string currency = "USD";
  std::vector<CatalogDistributor> distributors;
  static CatalogEdition fromJson(const nlohmann::ordered_json& object);
};

struct CatalogAuthor {
  std::string nameAr;
  std::optional<std::int64_t> deathHijri;
  std::optional<std::int64_t> deathGregorian;
  std::string bioAr;
  static CatalogAuthor fromJson(const nlohmann::ordered_json& object);
};

struct CatalogBook {
  std::string titleAr;
  std::vector<std::pair<std::string, std::string>> titleLocalized;  // in file order
  std::string language = "ar";
  std::string category = "hadith_collection";
  CatalogAuthor author;
  std::string summaryAr;
  std::vector<CatalogEdition> editions;
  static CatalogBook fromJson(const nlohmann::ordered_json& object);
};

struct CatalogData {
  std::vector<CatalogBook> books;  // in file order
  static CatalogData fromJson(const nlohmann::ordered_json& object);
  // Decodes a whole document; throws nlohmann::json::parse_error or CatalogFormatError.
  static CatalogData fromJsonText(const std::string& text);
};

class CatalogRepository {
 public:
  static constexpr const char* kCacheKey = "nurvel_books_catalog_cache_v1";
  static constexpr const char* kAssetKey = "assets/catalog/nurvel_books_catalog.json";

  explicit CatalogRepository(CatalogData data) : data_(std::move(data)) {}

  // Uses the process-wide preferences store.
  static CatalogRepository load(const AssetBundle& assets);
  // `prefs` may be null (no preferences entry). An invalid entry is ignored; a missing or
  // invalid asset throws its error (AssetError, a JSON parse error or CatalogFormatError).
  static CatalogRepository load(const PreferencesStore* prefs, const AssetBundle& assets);

  const CatalogData& data() const { return data_; }

 private:
  CatalogData data_;
};

}  // namespace nurvel
