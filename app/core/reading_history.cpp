#include "core/reading_history.h"

#include <algorithm>
#include <charconv>

#include "core/arabic_norm.h"
#include "core/preferences_store.h"

namespace nurvel {
namespace {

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

}  // namespace

ReadingHistory::ReadingHistory(std::shared_ptr<PreferencesStore> prefs) : prefs_(std::move(prefs)) {
  if (!prefs_) return;
  for (const std::string& text : readList(*prefs_, kHadithsKey)) {
    std::int64_t id = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (ec == std::errc() && end == text.data() + text.size() && id > 0 &&
        std::find(hadiths_.begin(), hadiths_.end(), id) == hadiths_.end() && hadiths_.size() < kMaxHadiths) {
      hadiths_.push_back(id);
    }
  }
  for (std::string& text : readList(*prefs_, kSearchesKey)) {
    if (searches_.size() < kMaxSearches && !trimmed(text).empty()) searches_.push_back(std::move(text));
  }
}

void ReadingHistory::recordHadith(std::int64_t id) {
  if (id <= 0) return;
  hadiths_.erase(std::remove(hadiths_.begin(), hadiths_.end(), id), hadiths_.end());
  hadiths_.insert(hadiths_.begin(), id);
  if (hadiths_.size() > kMaxHadiths) hadiths_.resize(kMaxHadiths);
  if (!prefs_) return;
  std::vector<std::string> texts;
  for (std::int64_t h : hadiths_) texts.push_back(std::to_string(h));
  prefs_->setStringList(kHadithsKey, texts);
}

void ReadingHistory::recordSearch(const std::string& text) {
  const std::string t = trimmed(text);
  const std::string folded = normalizeArabic(t);
  if (t.empty()) return;
  searches_.erase(std::remove_if(searches_.begin(), searches_.end(),
                                 [&](const std::string& s) {
                                   return s == t || (!folded.empty() && normalizeArabic(s) == folded);
                                 }),
                  searches_.end());
  searches_.insert(searches_.begin(), t);
  if (searches_.size() > kMaxSearches) searches_.resize(kMaxSearches);
  if (prefs_) prefs_->setStringList(kSearchesKey, searches_);
}

void ReadingHistory::clear() {
  hadiths_.clear();
  searches_.clear();
  if (!prefs_) return;
  prefs_->remove(kHadithsKey);
  prefs_->remove(kSearchesKey);
}

}  // namespace nurvel
