#pragma once
// The rules of the catalog section without any widget: the category choices, the text filter,
// and the texts of the book cards and the book page (price, localized title, death line,
// edition facts). The screen only shows what these decide.
#include <optional>
#include <string>
#include <vector>

#include "data/catalog_repository.h"

namespace nurvel::ui {

struct CatalogCategoryChoice {
  std::optional<std::string> code;  // none: all categories
  const char* label;
};

// The six chips of the category row, in order. "mustalah" has a label but no chip.
const std::vector<CatalogCategoryChoice>& catalogCategoryChoices();

// The filter over one catalog. The normalized text of every book is computed once, since the
// catalog never changes and the filter runs on every keystroke.
class CatalogFilter {
 public:
  explicit CatalogFilter(const CatalogData& data);

  // Indexes of the books that pass, in catalog order.
  std::vector<std::size_t> visibleBooks(const std::optional<std::string>& category,
                                        const std::string& filterText) const;
  bool passes(std::size_t book, const std::optional<std::string>& category, const std::string& filterText) const;

 private:
  struct Prepared {
    std::string haystack;                    // normalizeArabic of titles, author, summary
    std::vector<std::string> localizedLower;  // each localized title in lower case
    std::vector<std::string> localizedFolded;  // ... and without Latin accents
  };
  const CatalogData& data_;
  std::vector<Prepared> prepared_;
};

// Texts.
std::optional<std::string> catalogLocalizedTitle(const CatalogBook& book);  // "fr", else "en"; never empty
std::string catalogPriceNoDecimals(double price);  // rounded, halves away from zero
std::string catalogPriceText(const CatalogBook& book);  // "≈ 25 USD" or "حسب الطبعة"
std::vector<std::string> catalogBookPills(const CatalogBook& book);
std::optional<std::string> catalogDeathLine(const CatalogAuthor& author);
std::vector<std::string> catalogEditionPills(const CatalogEdition& edition);
std::string catalogDistributorLabel(const CatalogDistributor& distributor);
std::vector<std::string> catalogLocalizedLines(const CatalogBook& book);  // "FR: ..." per pair

// True when `url` parses as an absolute web address (http or https with a host).
bool isOpenableWebAddress(const std::string& url);

}  // namespace nurvel::ui
