/*
 * Keeps two newest-first lists, hadith ids and search texts, in memory and in the preferences
 * store as lists of texts. The constructor reads and filters both lists once. Each record call
 * changes memory first, then runs a read-modify-write through PreferencesStore::update that
 * rebuilds the list from the stored value and takes the result back into memory.
 */
#include "core/reading_history.h"

#include <algorithm>
#include <charconv>

#include "core/arabic_norm.h"
#include "core/preferences_store.h"

namespace nurvel {
namespace {

// A missing key and a value of another type both give an empty list, so a damaged entry never
// stops construction.
std::vector<std::string> readList(const PreferencesStore& prefs, const char* key) {
  try {
    return prefs.getStringList(key).value_or(std::vector<std::string>{});
  } catch (const PreferencesTypeError&) {
    return {};
  }
}

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\n\r");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\n\r");
  return text.substr(first, last - first + 1);
}

// Keeps only texts that parse completely as positive decimal integers, skipping repeats and
// stopping at kMaxHadiths; {"12","12","x","-3","7 "} gives {12}, the trailing space leaving "7 "
// unparsed.
std::vector<std::int64_t> parseHadithIds(const std::vector<std::string>& texts) {
  std::vector<std::int64_t> ids;
  for (const std::string& text : texts) {
    std::int64_t id = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (ec == std::errc() && end == text.data() + text.size() && id > 0 &&
        std::find(ids.begin(), ids.end(), id) == ids.end() && ids.size() < ReadingHistory::kMaxHadiths) {
      ids.push_back(id);
    }
  }
  return ids;
}

// Blank entries are dropped, but kept entries stay untrimmed; the parameter is taken by value so
// the strings can be moved out.
std::vector<std::string> parseSearches(std::vector<std::string> texts) {
  std::vector<std::string> searches;
  for (std::string& text : texts) {
    if (searches.size() < ReadingHistory::kMaxSearches && !trimmed(text).empty()) searches.push_back(std::move(text));
  }
  return searches;
}

// The list as the file holds it now: another running window may have added to it since this
// one read it, and a write from memory alone would erase its entries.
std::vector<std::string> storedList(const std::optional<PreferenceValue>& stored) {
  if (!stored) return {};
  if (const auto* list = std::get_if<std::vector<std::string>>(&*stored)) return *list;
  return {};
}

}  // namespace

ReadingHistory::ReadingHistory(std::shared_ptr<PreferencesStore> prefs) : prefs_(std::move(prefs)) {
  if (!prefs_) return;
  hadiths_ = parseHadithIds(readList(*prefs_, kHadithsKey));
  searches_ = parseSearches(readList(*prefs_, kSearchesKey));
}

namespace {

// Ids {3,5,7} with id 5 become {5,3,7}; a new id pushes the oldest past the cap.
void putHadithFirst(std::vector<std::int64_t>& ids, std::int64_t id) {
  ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
  ids.insert(ids.begin(), id);
  if (ids.size() > ReadingHistory::kMaxHadiths) ids.resize(ReadingHistory::kMaxHadiths);
}

void putSearchFirst(std::vector<std::string>& searches, const std::string& t) {
  // When folding leaves nothing, only an exact match is removed, so unrelated texts that all fold
  // to empty are not merged.
  const std::string folded = normalizeArabic(t);
  searches.erase(std::remove_if(searches.begin(), searches.end(),
                                [&](const std::string& s) {
                                  return s == t || (!folded.empty() && normalizeArabic(s) == folded);
                                }),
                 searches.end());
  searches.insert(searches.begin(), t);
  if (searches.size() > ReadingHistory::kMaxSearches) searches.resize(ReadingHistory::kMaxSearches);
}

}  // namespace

void ReadingHistory::recordHadith(std::int64_t id) {
  // Non-positive ids are ignored, as parseHadithIds would drop them on the next read anyway.
  if (id <= 0) return;
  putHadithFirst(hadiths_, id);
  if (!prefs_) return;
  // The lambda runs inside update while the directory is locked and sets hadiths_ to the list
  // rebuilt from the stored value, before the file is written.
  prefs_->update(kHadithsKey, [&](const std::optional<PreferenceValue>& stored) {
    std::vector<std::int64_t> ids = parseHadithIds(storedList(stored));
    putHadithFirst(ids, id);
    hadiths_ = ids;
    std::vector<std::string> texts;
    for (std::int64_t h : ids) texts.push_back(std::to_string(h));
    return std::optional<PreferenceValue>(std::move(texts));
  });
}

void ReadingHistory::recordSearch(const std::string& text) {
  const std::string t = trimmed(text);
  if (t.empty()) return;
  putSearchFirst(searches_, t);
  if (!prefs_) return;
  prefs_->update(kSearchesKey, [&](const std::optional<PreferenceValue>& stored) {
    std::vector<std::string> searches = parseSearches(storedList(stored));
    putSearchFirst(searches, t);
    searches_ = searches;
    return std::optional<PreferenceValue>(std::move(searches));
  });
}

void ReadingHistory::clear() {
  hadiths_.clear();
  searches_.clear();
  if (!prefs_) return;
  // Two separate updates, each locking and rewriting the file; if the second fails, the hadith key
  // is already gone.
  prefs_->remove(kHadithsKey);
  prefs_->remove(kSearchesKey);
}

}  // namespace nurvel
