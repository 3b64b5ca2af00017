/*
 * Builds the Arabic label texts for collections and books, and keeps two small models.
 * BookIndexFilter folds every title once at construction, then matches each folded filter as a
 * substring, returning positions into the stored list. BookReaderModel asks its fetch callback for
 * the page starting at the count already loaded, appends it, and stops asking after a short page.
 */
#include "ui/screens/books_model.h"

#include "core/arabic_norm.h"
#include "data/nurvel_db.h"

namespace nurvel::ui {

std::string collectionAuthorLine(const CollectionInfo& collection) {
  std::string line = collection.authorAr;
  // The death-year suffix is added only when the year is known.
  if (collection.authorDeathHijri) line += " (ت " + std::to_string(*collection.authorDeathHijri) + " هـ)";
  return line;
}

std::vector<std::string> collectionPillTexts(const CollectionInfo& collection) {
  std::vector<std::string> pills{std::to_string(collection.bookCount) + " كتاباً",
                                 std::to_string(collection.hadithCount) + " حديثاً"};
  // The third pill appears only for collections with full isnad.
  if (collection.hasFullIsnad) pills.emplace_back(kFullIsnadPill);
  return pills;
}

std::string bookCountLine(const BookInfo& book) {
  std::string line = std::to_string(book.hadithCount) + " حديثاً";
  // The range is shown only when both numbers exist; with one alone the line is just the count.
  if (book.firstHadithNumber && book.lastHadithNumber) {
    line += " (" + *book.firstHadithNumber + " – " + *book.lastHadithNumber + ")";
  }
  return line;
}

std::string bookIndexTitle(const CollectionInfo& collection) { return "فهرس " + collection.titleAr; }

BookIndexFilter::BookIndexFilter(std::vector<BookInfo> books) : books_(std::move(books)) {
  foldedTitles_.reserve(books_.size());
  // foldedTitles_ runs parallel to books_: the same index names the same book.
  for (const BookInfo& b : books_) foldedTitles_.push_back(normalizeArabic(b.titleAr));
}

std::vector<std::size_t> BookIndexFilter::matching(std::string_view filter) const {
  const std::string needle = normalizeArabic(filter);
  std::vector<std::size_t> out;
  out.reserve(books_.size());
  for (std::size_t i = 0; i < books_.size(); ++i) {
    // A substring match anywhere in the folded title, not only at its start.
    if (needle.empty() || foldedTitles_[i].find(needle) != std::string::npos) out.push_back(i);
  }
  return out;
}

BookReaderModel::BookReaderModel(FetchFn fetch, std::int64_t storedCount, bool hasFullIsnad)
    : fetch_(std::move(fetch)), storedCount_(storedCount), hasFullIsnad_(hasFullIsnad), showSanad_(hasFullIsnad) {}

std::size_t BookReaderModel::loadMore() {
  if (!moreToLoad_) return 0;
  // The offset is the count already loaded: after two full pages it is 120.
  std::vector<HadithRecord> page = fetch_(static_cast<std::int64_t>(hadiths_.size()));
  // A short page is the last one. A book of exactly a multiple of 60 learns that only from the
  // next, empty page.
  if (page.size() < static_cast<std::size_t>(NurvelDatabase::kBookPageSize)) moreToLoad_ = false;
  const std::size_t n = page.size();
  hadiths_.insert(hadiths_.end(), std::make_move_iterator(page.begin()), std::make_move_iterator(page.end()));
  return n;
}

std::string BookReaderModel::loadMoreLabel() const {
  // The total is the stored count given at construction, not the loaded count, so the label reads
  // e.g. 60/130.
  return "تحميل المزيد (" + std::to_string(hadiths_.size()) + "/" + std::to_string(storedCount_) + ")";
}

}  // namespace nurvel::ui
