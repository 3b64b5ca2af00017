#include "ui/screens/dictionary_model.h"

#include "core/arabic_norm.h"
#include "core/typed_text.h"
#include "data/nurvel_db.h"

namespace nurvel::ui {

DictionaryModel::DictionaryModel(NurvelDatabase& db, Clock clock)
    : db_(db), clock_(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); })) {}

void DictionaryModel::load() {
  auto dictionaries = db_.getDictionaries();
  auto letters = db_.getDictionaryLetters(std::nullopt);
  dictionaries_ = std::move(dictionaries);
  letters_ = std::move(letters);
  ++lettersGeneration_;
}

void DictionaryModel::refreshLetters() {
  letters_ = db_.getDictionaryLetters(selected_);
  ++lettersGeneration_;
}

void DictionaryModel::loadLetter(const std::string& letter, bool reset) {
  // The query runs before anything changes: a query error abandons the action whole.
  const auto offset = static_cast<std::int64_t>(reset ? 0 : entries_.size());
  auto page = db_.getDictionaryEntriesByLetter(letter, selected_, offset);
  if (reset) {
    entries_.clear();
    ++entriesGeneration_;
  }
  letter_ = letter;
  more_ = page.size() == kLetterPageSize;
  entries_.insert(entries_.end(), std::make_move_iterator(page.begin()), std::make_move_iterator(page.end()));
}

void DictionaryModel::runSearch(const std::string& text) {
  const std::string trimmed = trim(text);
  if (!trimmed.empty()) {
    const auto start = clock_();
    auto results = db_.searchDictionary(trimmed, selected_);
    const auto elapsed = clock_() - start;
    letter_.reset();
    entries_ = std::move(results);
    ++entriesGeneration_;
    more_ = false;
    searchTimeMs_ = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
    return;
  }
  entries_.clear();
  ++entriesGeneration_;
  more_ = false;
  searchTimeMs_ = 0;
  if (letter_) loadLetter(*letter_, true);
}

void DictionaryModel::selectDictionaryFilter(std::optional<std::int64_t> dictionaryId,
                                             const std::string& searchText) {
  auto letters = db_.getDictionaryLetters(dictionaryId);
  selected_ = dictionaryId;
  letters_ = std::move(letters);
  ++lettersGeneration_;
  if (!trim(searchText).empty()) {
    runSearch(searchText);
  } else if (letter_) {
    loadLetter(*letter_, true);
  }
}

void DictionaryModel::clearLetter() {
  letter_.reset();
  entries_.clear();
  ++entriesGeneration_;
  more_ = false;
}

bool DictionaryModel::hasQuery(const std::string& searchText) { return !trim(searchText).empty(); }

DictionaryModel::Mode DictionaryModel::mode(const std::string& searchText) const {
  const bool query = hasQuery(searchText);
  if (!query && !letter_) return Mode::home;
  if (entries_.empty()) return Mode::noMatch;
  return query ? Mode::searchResults : Mode::letterListing;
}

std::optional<std::string> DictionaryModel::statusLine(const std::string& searchText) const {
  if (hasQuery(searchText)) {
    return "نتائج المعجم: " + std::to_string(entries_.size()) + " (في " + std::to_string(searchTimeMs_) +
           " مللي ثانية)";
  }
  if (letter_) {
    return "مواد حرف «" + *letter_ + "»: " + std::to_string(entries_.size()) + (more_ ? "+" : "");
  }
  return std::nullopt;
}

std::string DictionaryModel::dictionaryChipLabel(const DictionaryInfo& info) {
  return info.slug == kNihayaSlug ? std::string(kNihayaChipLabel) : info.titleAr;
}

std::string DictionaryModel::currentLetterChipLabel(const std::string& letter) { return "حرف " + letter; }

std::string DictionaryModel::letterChipLabel(const DictionaryLetterCount& letter) {
  return letter.letter + " (" + std::to_string(letter.count) + ")";
}

std::string DictionaryModel::entryCountLabel(const DictionaryInfo& info) {
  return std::to_string(info.entryCount) + " مادة";
}

std::string DictionaryModel::authorLine(const DictionaryInfo& info) {
  std::string line = info.authorAr;
  if (info.authorDeathHijri) line += " (ت " + std::to_string(*info.authorDeathHijri) + " هـ)";
  return line;
}

std::string DictionaryModel::trim(const std::string& text) { return cleanTypedText(text); }

}  // namespace nurvel::ui
