#pragma once
// What the reader opened and looked for lately: the hadiths whose pages were opened and the
// searches that led somewhere, newest first, each list capped, kept in the preferences file
// beside the settings (as lists of texts) and cleared on request.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace nurvel {

class PreferencesStore;

class ReadingHistory {
 public:
  static constexpr const char* kHadithsKey = "nurvel_recent_hadiths";
  static constexpr const char* kSearchesKey = "nurvel_recent_searches";
  static constexpr std::size_t kMaxHadiths = 30;
  static constexpr std::size_t kMaxSearches = 20;

  // Reads both lists from `prefs` (none: an empty history that is not kept). A value of
  // another type under either key, or an entry that is not a hadith id, reads as no entry; the
  // next change writes the list anew.
  explicit ReadingHistory(std::shared_ptr<PreferencesStore> prefs);

  const std::vector<std::int64_t>& recentHadithIds() const { return hadiths_; }  // newest first
  const std::vector<std::string>& recentSearches() const { return searches_; }

  // Puts the entry first (taking it out from further down), drops what falls past the cap and
  // writes the list. A search is trimmed first; an empty one is ignored, and one that differs
  // from an earlier one only in spaces, diacritics or letter forms replaces it. A failed write
  // throws PreferencesWriteError with the list already changed in memory.
  void recordHadith(std::int64_t id);
  void recordSearch(const std::string& text);
  // Empties both lists and takes both keys out of the file.
  void clear();

 private:
  std::shared_ptr<PreferencesStore> prefs_;
  std::vector<std::int64_t> hadiths_;
  std::vector<std::string> searches_;
};

}  // namespace nurvel
