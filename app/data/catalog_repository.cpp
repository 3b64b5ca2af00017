/*
 * Turns the catalog JSON into CatalogData: the document holds books, each book an author and
 * editions, each edition its distributors, and every fromJson first requires its value to be an
 * object. The helpers share one rule: a missing key and a JSON null both count as absent and give
 * the fallback, while a present value of the wrong kind throws CatalogFormatError. Text fields
 * accept a value of any kind and keep its JSON text. CatalogRepository::load prefers the document
 * cached in the preferences and reads the bundled asset only when the cache gives nothing usable.
 */
#include "data/catalog_repository.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "core/asset_bundle.h"
#include "core/preferences_store.h"

namespace nurvel {

// Ordered, so that books, editions and localized titles keep the order of the file.
using json = nlohmann::ordered_json;

namespace {

// The returned pointer points into `object` and is valid only as long as it is; nullptr stands for
// both a missing key and a null value.
const json* valueOf(const json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

void requireObject(const json& value, const char* what) {
  if (!value.is_object()) throw CatalogFormatError(std::string("Catalog: ") + what + " is not an object");
}

// Any JSON value in text form: strings as they are, everything else as JSON writes it.
std::string text(const json& object, const char* key, const char* fallback) {
  const json* value = valueOf(object, key);
  if (value == nullptr) return fallback;
  if (value->is_string()) return value->get<std::string>();
  return value->dump();
}

std::optional<std::string> optionalText(const json& object, const char* key) {
  const json* value = valueOf(object, key);
  if (value == nullptr) return std::nullopt;
  if (value->is_string()) return value->get<std::string>();
  return value->dump();
}

// Unlike text(), no conversion is made: a quoted "3" throws here rather than being read as 3.
const json* number(const json& object, const char* key) {
  const json* value = valueOf(object, key);
  if (value != nullptr && !value->is_number()) {
    throw CatalogFormatError(std::string("Catalog: \"") + key + "\" is not a number");
  }
  return value;
}

// Fractions are cut toward zero, so 2.9 gives 2 and -2.9 gives -2. The 9.2e18 bound stays just
// under INT64_MAX (about 9.223e18), so the final cast cannot overflow.
std::optional<std::int64_t> truncatedInt(const json& object, const char* key) {
  const json* value = number(object, key);
  if (value == nullptr) return std::nullopt;
  if (value->is_number_unsigned()) {
    if (value->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
      throw CatalogFormatError(std::string("Catalog: \"") + key + "\" is out of range");
    }
    return static_cast<std::int64_t>(value->get<std::uint64_t>());
  }
  if (value->is_number_integer()) return value->get<std::int64_t>();
  const double truncated = std::trunc(value->get<double>());
  if (!std::isfinite(truncated) || std::fabs(truncated) > 9.2e18) {
    throw CatalogFormatError(std::string("Catalog: \"") + key + "\" is out of range");
  }
  return static_cast<std::int64_t>(truncated);
}

const json* array(const json& object, const char* key) {
  const json* value = valueOf(object, key);
  if (value != nullptr && !value->is_array()) {
    throw CatalogFormatError(std::string("Catalog: \"") + key + "\" is not an array");
  }
  return value;
}

}  // namespace

CatalogDistributor CatalogDistributor::fromJson(const json& object) {
  requireObject(object, "a distributor");
  return {text(object, "name", ""), text(object, "region", ""), text(object, "url", "")};
}

CatalogEdition CatalogEdition::fromJson(const json& object) {
  requireObject(object, "an edition");
  CatalogEdition e;
  e.publisher = text(object, "publisher", "");
  e.muhaqqiqOrTranslator = text(object, "muhaqqiq_or_translator", "");
  // An absent or null volume count means a single volume.
  e.volumes = truncatedInt(object, "volumes").value_or(1);
  e.year = truncatedInt(object, "year");
  e.isbn = optionalText(object, "isbn");
  // The price is kept as a double, not truncated like the integer fields.
  if (const json* price = number(object, "indicative_price")) e.indicativePrice = price->get<double>();
  e.currency = text(object, "currency", "USD");
  if (const json* list = array(object, "distributors")) {
    for (const auto& item : *list) e.distributors.push_back(CatalogDistributor::fromJson(item));
  }
  return e;
}

CatalogAuthor CatalogAuthor::fromJson(const json& object) {
  requireObject(object, "an author");
  CatalogAuthor a;
  a.nameAr = text(object, "name_ar", "");
  a.deathHijri = truncatedInt(object, "death_hijri");
  a.deathGregorian = truncatedInt(object, "death_gregorian");
  a.bioAr = text(object, "bio_ar", "");
  return a;
}

CatalogBook CatalogBook::fromJson(const json& object) {
  requireObject(object, "a book");
  CatalogBook b;
  text(object, "id", "");
  b.titleAr = text(object, "title_ar", "");
  if (const json* titles = valueOf(object, "title_localized")) {
    requireObject(*titles, "\"title_localized\"");
    for (const auto& [key, value] : titles->items()) {
      // A title that is not a string is kept as its JSON text, for example 5 becomes "5". The
      // ordered json keeps the languages in file order.
      b.titleLocalized.emplace_back(key, value.is_string() ? value.get<std::string>() : value.dump());
    }
  }
  b.language = text(object, "language", "ar");
  b.category = text(object, "category", "hadith_collection");
  const json* author = valueOf(object, "author");
  // A missing or null author is parsed as an empty object, so every author field takes its
  // default. An author of another kind still throws.
  b.author = CatalogAuthor::fromJson(author != nullptr ? *author : json::object());
  b.summaryAr = text(object, "summary_ar", "");
  if (const json* list = array(object, "editions")) {
    for (const auto& item : *list) b.editions.push_back(CatalogEdition::fromJson(item));
  }
  return b;
}

CatalogData CatalogData::fromJson(const json& object) {
  requireObject(object, "the document");
  CatalogData d;
  text(object, "version", "1.0.0");
  text(object, "updated_at", "");
  if (const json* list = array(object, "books")) {
    for (const auto& item : *list) d.books.push_back(CatalogBook::fromJson(item));
  }
  return d;
}

CatalogData CatalogData::fromJsonText(const std::string& document) {
  // Malformed text throws nlohmann's parse error out of here, before any field is read.
  return fromJson(json::parse(document));
}

CatalogRepository CatalogRepository::load(const AssetBundle& assets) {
  auto prefs = PreferencesStore::obtain();
  return load(prefs.get(), assets);
}

// A null `prefs` skips the cache and goes straight to the asset.
CatalogRepository CatalogRepository::load(const PreferencesStore* prefs, const AssetBundle& assets) {
  if (prefs != nullptr) {
    try {
      // A cache entry of any other type, or one that does not decode, is as good as none.
      const std::optional<std::string> cached = prefs->getString(kCacheKey);
      // An empty cached string counts as no cache. Any std::exception from reading or decoding the
      // cache is swallowed, so the asset is used instead.
      if (cached && !cached->empty()) return CatalogRepository(CatalogData::fromJsonText(*cached));
    } catch (const std::exception&) {
    }
  }
  // Errors from reading or parsing the asset are not caught here and reach the caller.
  return CatalogRepository(CatalogData::fromJsonText(assets.readText(kAssetKey)));
}

}  // namespace nurvel
