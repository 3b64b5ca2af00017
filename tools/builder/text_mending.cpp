/*
 * Reads the reviewed mending file and applies it. readTextMending turns tab-separated lines into
 * the folded name-part and comma-stays sets and the list of mends. removeCommasInsideNames checks
 * both sets while walking a text's words. corruptedExcerpt finds the first U+FFFD or Latin letter
 * and returns the text around it. Set members are folded, so each word is passed through
 * normalizeArabic before a lookup.
 */
#include "text_mending.h"

#include <stdexcept>

#include "core/arabic_norm.h"
#include "text_util.h"

namespace nurvel::builder {
namespace {

constexpr const char* kArabicComma = "،";

// Empty fields are kept and a line without tabs gives one field, so f[0] always exists; running i
// up to line.size() emits the last field.
std::vector<std::string> splitTabs(std::string_view line) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= line.size(); ++i)
    if (i == line.size() || line[i] == '\t') {
      out.emplace_back(line.substr(start, i - start));
      start = i + 1;
    }
  return out;
}

}  // namespace

TextMending readTextMending(const std::string& path) {
  TextMending m;
  const std::string text = readFile(path);
  std::size_t lineNo = 0;
  for (std::string_view line : splitLines(text)) {
    ++lineNo;
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> f = splitTabs(line);
    auto bad = [&](const char* why) {
      return std::runtime_error(path + ":" + std::to_string(lineNo) + ": " + why);
    };
    if (f[0] == "name-part" || f[0] == "comma-stays") {
      if (f.size() != 2 || normalizeArabic(f[1]).empty()) throw bad("expected one Arabic word after the kind");
      (f[0] == "name-part" ? m.nameParts : m.commaStays).insert(normalizeArabic(f[1]));
    } else if (f[0] == "mend") {
      // Exactly five fields; the mended text in the fifth may be empty, the other three may not.
      if (f.size() != 5 || f[1].empty() || f[2].empty() || f[3].empty()) throw bad("expected collection, number, from and to");
      TextMend t;
      try {
        t.collectionId = std::stoi(f[1]);
      } catch (const std::exception&) {
        throw bad("the collection is not a number");
      }
      t.number = f[2];
      t.from = f[3];
      t.to = f[4];
      m.mends.push_back(std::move(t));
    } else {
      throw bad("unknown kind of entry");
    }
  }
  return m;
}

int removeCommasInsideNames(std::string& text, const TextMending& mending) {
  std::vector<std::string> words = splitSpaces(text);
  int removed = 0;
  // The last word is never examined, since a comma is dropped only before a following word.
  // Example: in "وابن، بشار", if the folded "وابن" is a name part and "بشار" is not a comma-stays
  // word, the text becomes "وابن بشار".
  for (std::size_t i = 0; i + 1 < words.size(); ++i) {
    std::string& w = words[i];
    if (!endsWith(w, kArabicComma)) continue;
    const std::string part = normalizeArabic(w.substr(0, w.size() - std::string(kArabicComma).size()));
    if (!mending.nameParts.count(part)) continue;
    const std::string next = normalizeArabic(words[i + 1]);
    // "حدثني أبي، عن …", "أبي، فقال": the word after the comma is no part of a name.
    if (next.empty() || mending.commaStays.count(next)) continue;
    w.resize(w.size() - std::string(kArabicComma).size());
    ++removed;
  }
  // Rejoining leaves single spaces between words, so a text with no removed comma keeps its
  // spacing untouched.
  if (removed) text = joinWords(words, 0, words.size());
  return removed;
}

std::string corruptedExcerpt(const std::string& text) {
  std::size_t at = text.find("\xEF\xBF\xBD");
  for (std::size_t i = 0; i < text.size() && i < at; ++i) {
    const char c = text[i];
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
      at = i;
      break;
    }
  }
  if (at == std::string::npos) return {};
  // Cut on character boundaries (never inside a UTF-8 sequence).
  auto back = [&](std::size_t p, int chars) {
    while (p > 0 && chars > 0) {
      --p;
      if ((static_cast<unsigned char>(text[p]) & 0xC0) != 0x80) --chars;
    }
    return p;
  };
  // The excerpt runs up to 20 characters either side. back counts lead bytes backwards; going
  // forward, after 20 lead bytes the while loop also takes the last character's continuation
  // bytes.
  std::size_t from = back(at, 20), to = at;
  for (int chars = 0; to < text.size() && chars < 20; ++to)
    if ((static_cast<unsigned char>(text[to]) & 0xC0) != 0x80) ++chars;
  while (to < text.size() && (static_cast<unsigned char>(text[to]) & 0xC0) == 0x80) ++to;
  return text.substr(from, to - from);
}

}  // namespace nurvel::builder
