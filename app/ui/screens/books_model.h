#pragma once
// What the collections list, the book index and the book reader decide, without a display:
// their label texts, the book filter, and the paging of one book's hadiths.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "data/models.h"

namespace nurvel::ui {

inline constexpr const char* kBookFilterHint = "تصفية الكتب والأبواب...";
inline constexpr const char* kFullIsnadPill = "بالسند والشكل الكامل";
inline constexpr const char* kHideSanadTooltip = "إخفاء السند";
inline constexpr const char* kShowSanadTooltip = "إظهار السند";

// "<author>" or "<author> (ت <year> هـ)".
std::string collectionAuthorLine(const CollectionInfo& collection);
// "<n> كتاباً", "<n> حديثاً" and, with full isnad, "بالسند والشكل الكامل".
std::vector<std::string> collectionPillTexts(const CollectionInfo& collection);
// "<n> حديثاً" or "<n> حديثاً (<first> – <last>)" when both numbers are known.
std::string bookCountLine(const BookInfo& book);
// "فهرس <collection>".
std::string bookIndexTitle(const CollectionInfo& collection);

// The books of one collection, loaded once, filtered by title as the user types. Both the
// filter and the titles are folded with normalizeArabic, so diacritics and letter variants
// on either side do not matter.
class BookIndexFilter {
 public:
  explicit BookIndexFilter(std::vector<BookInfo> books);

  const std::vector<BookInfo>& books() const { return books_; }
  // Positions (into books()) of the books whose folded title contains the folded filter, in
  // stored order; every book when the filter folds to nothing.
  std::vector<std::size_t> matching(std::string_view filter) const;

 private:
  std::vector<BookInfo> books_;
  std::vector<std::string> foldedTitles_;  // folded once: the titles never change
};

// The hadiths of one book, 60 at a time.
class BookReaderModel {
 public:
  using FetchFn = std::function<std::vector<HadithRecord>(std::int64_t offset)>;

  BookReaderModel(FetchFn fetch, std::int64_t storedCount, bool hasFullIsnad);

  // Loads the next page unless everything is loaded; returns how many hadiths came.
  std::size_t loadMore();
  const std::vector<HadithRecord>& hadiths() const { return hadiths_; }
  bool moreToLoad() const { return moreToLoad_; }

  // The reader's own show-sanad flag (never the settings' one).
  bool showSanad() const { return showSanad_; }
  bool sanadToggleOffered() const { return hasFullIsnad_; }
  void toggleSanad() { showSanad_ = !showSanad_; }

  // "تحميل المزيد (<loaded>/<stored count>)".
  std::string loadMoreLabel() const;

 private:
  FetchFn fetch_;
  std::int64_t storedCount_;
  bool hasFullIsnad_;
  bool showSanad_;
  bool moreToLoad_ = true;
  std::vector<HadithRecord> hadiths_;
};

}  // namespace nurvel::ui
