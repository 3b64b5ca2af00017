/*
 * Answers the lexicon screens from the database through a shared StatementCache: the list of
 * dictionaries, per-letter entry counts in alphabet order, a page of one letter's entries, and a
 * tiered search. The search runs its tiers in a fixed order into one list: a full-text query, its
 * exact form when that found nothing, the entries of the roots the query's words can be built on,
 * and a retry without light prefixes when few were found. A set of ids shared by the tiers keeps
 * each entry at the place where it was first found.
 */
#include "data/dictionary_queries.h"

#include <algorithm>

namespace nurvel {

namespace {

// Every entry query starts with these columns and adds its own FROM clause, so
// mapDictionaryEntryRow can read any result by these aliases.
constexpr const char* kEntrySelect =
    "SELECT e.id AS id, e.dictionary_id AS dictionary_id, d.slug AS dictionary_slug, "
    "d.title_ar AS dictionary_title_ar, e.letter_ar AS letter_ar, e.headword_ar AS headword_ar, "
    "e.root_ar AS root_ar, e.definition_ar AS definition_ar, e.entry_order AS entry_order";

// In FTS5 a trailing star makes a prefix query; search uses this to tell whether its first
// expression was a prefix one that can be retried exactly.
bool endsWithStar(const std::string& expression) { return !expression.empty() && expression.back() == '*'; }

// The letters that make the derived forms of a root (سألتمونيها): a root is read off a word by
// leaving out only these.
bool isAugmentLetter(char32_t cp) {
  switch (cp) {
    case U'س': case U'ء': case U'ا': case U'ل': case U'ت': case U'م': case U'و': case U'ن': case U'ي': case U'ه':
      return true;
    default:
      return false;
  }
}

// Decodes UTF-8 by the length its lead byte gives, without validation: "ع" (D8 B9) gives 0xD8 &
// 0x1F = 0x18, then (0x18 << 6) | 0x39 = 0x639. A sequence cut short by the end of the string
// yields only the bits read so far.
std::u32string toCodePoints(const std::string& word) {
  std::u32string out;
  for (std::size_t i = 0; i < word.size();) {
    const auto c = static_cast<unsigned char>(word[i]);
    const std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t cp = len == 1 ? c : c & (0xFF >> (len + 1));
    for (std::size_t k = 1; k < len && i + k < word.size(); ++k) cp = (cp << 6) | (word[i + k] & 0x3F);
    out.push_back(cp);
    i += len;
  }
  return out;
}

std::string toUtf8(const std::u32string& letters) {
  std::string out;
  for (char32_t cp : letters) {
    // The two-byte form holds only code points below 0x800: 0x639 becomes 0xC0 | 0x18 = D8 and
    // 0x80 | 0x39 = B9.
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else {
      // Arabic letters are all two bytes long.
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

// The roots a folded word can be built on: every choice of three or four of its letters, in
// order, that leaves out augment letters only ("المعازف" → عزف, "مغبون" → غبن), after a
// leading و ف ب ك that is a word of its own.
void addRootCandidates(const std::string& word, std::vector<std::string>& out) {
  // The conjunction is tried off only for words of five letters or more, so what is left still has
  // four, and the recursion can strip one more such letter in turn.
  std::u32string letters = toCodePoints(word);
  if (letters.size() >= 5 && (letters[0] == U'و' || letters[0] == U'ف' || letters[0] == U'ب' || letters[0] == U'ك')) {
    addRootCandidates(toUtf8(letters.substr(1)), out);
  }
  // Longer words are skipped because the number of letter choices grows fast; twelve letters
  // already give 220 of three and 495 of four.
  if (letters.size() < 3 || letters.size() > 12) return;
  for (std::size_t size : {std::size_t{3}, std::size_t{4}}) {
    if (letters.size() < size) continue;
    // The mask starts with its first `size` places set, the greatest arrangement, so
    // prev_permutation walks every choice of `size` letters exactly once. For "مغبون" with size 3,
    // keeping غ ب ن drops م and و, both augments, giving غبن.
    std::vector<bool> keep(letters.size(), false);
    std::fill(keep.begin(), keep.begin() + static_cast<std::ptrdiff_t>(size), true);
    do {
      std::u32string root;
      bool augmentOnly = true;
      for (std::size_t i = 0; i < letters.size(); ++i) {
        if (keep[i]) root.push_back(letters[i]);
        else augmentOnly = augmentOnly && isAugmentLetter(letters[i]);
      }
      // In a do-while loop, continue jumps to the condition, so the mask still advances to the
      // next arrangement.
      if (!augmentOnly) continue;
      std::string candidate = toUtf8(root);
      // Different masks and the recursive call can produce the same root; each root is listed
      // once, in the order first found.
      if (std::find(out.begin(), out.end(), candidate) == out.end()) out.push_back(std::move(candidate));
    } while (std::prev_permutation(keep.begin(), keep.end()));
  }
}

// Expects a row shaped by kEntrySelect; root_ar may be NULL, every other kept column must hold a
// value.
DictionaryEntry mapDictionaryEntryRow(const sqlite::Statement& row) {
  DictionaryEntry e;
  e.id = row.getInt("id");
  row.getInt("dictionary_id");
  e.dictionarySlug = row.getText("dictionary_slug");
  e.dictionaryTitleAr = row.getText("dictionary_title_ar");
  e.letterAr = row.getText("letter_ar");
  e.headwordAr = row.getText("headword_ar");
  e.rootAr = row.getOptionalText("root_ar");
  e.definitionAr = row.getText("definition_ar");
  row.getInt("entry_order");
  return e;
}

}  // namespace

// Built once on first use; letters() orders its counts by this list, so a letter written another
// way (a bare alef for أ) is not matched to its place.
const std::vector<std::string>& canonicalDictionaryLetters() {
  static const std::vector<std::string> letters = {"أ", "ب", "ت", "ث", "ج", "ح", "خ", "د", "ذ", "ر",
                                                   "ز", "س", "ش", "ص", "ض", "ط", "ظ", "ع", "غ", "ف",
                                                   "ق", "ك", "ل", "م", "ن", "ه", "و", "ي"};
  return letters;
}

std::vector<DictionaryInfo> DictionaryQueries::dictionaries() {
  auto stmt = cache_.prepare("SELECT * FROM dictionaries ORDER BY id");
  std::vector<DictionaryInfo> out;
  while (stmt.step()) {
    DictionaryInfo d;
    d.id = stmt.getInt("id");
    d.slug = stmt.getText("slug");
    d.titleAr = stmt.getText("title_ar");
    d.authorAr = stmt.getText("author_ar");
    d.authorDeathHijri = stmt.getOptionalInt("author_death_hijri");
    d.descriptionAr = stmt.getText("description_ar");
    d.entryCount = stmt.getInt("entry_count");
    out.push_back(std::move(d));
  }
  return out;
}

// GROUP BY gives no fixed order, so the groups are re-sorted: the alphabet's letters first in list
// order, then any stored letter outside the list in query order. For groups [ب, ز, أ] the result
// is أ, ب, ز.
std::vector<DictionaryLetterCount> DictionaryQueries::letters(std::optional<std::int64_t> dictionaryId) {
  auto stmt = cache_.prepare(QueryText("SELECT letter_ar, COUNT(*) AS cnt FROM dictionary_entries")
                                 .addIf(dictionaryId, " WHERE dictionary_id = ?")
                                 .add(" GROUP BY letter_ar"));
  std::vector<DictionaryLetterCount> grouped;  // in query order
  while (stmt.step()) grouped.push_back({stmt.getText("letter_ar"), stmt.getInt("cnt")});

  std::vector<DictionaryLetterCount> out;
  out.reserve(grouped.size());
  std::vector<bool> taken(grouped.size(), false);
  for (const std::string& letter : canonicalDictionaryLetters()) {
    for (std::size_t i = 0; i < grouped.size(); ++i) {
      if (!taken[i] && grouped[i].letter == letter) {
        taken[i] = true;
        if (grouped[i].count > 0) out.push_back(grouped[i]);
        break;
      }
    }
  }
  for (std::size_t i = 0; i < grouped.size(); ++i) {
    if (!taken[i]) out.push_back(grouped[i]);
  }
  return out;
}

// addEither appends the first clause when dictionaryId has a value and the second otherwise;
// without a filter the entries of each dictionary come together. An offset of 120 is the third
// page of kPageSize rows.
std::vector<DictionaryEntry> DictionaryQueries::entriesByLetter(const std::string& letter,
                                                                std::optional<std::int64_t> dictionaryId,
                                                                std::int64_t offset) {
  auto stmt = cache_.prepare(
      QueryText(std::string(kEntrySelect) + " FROM dictionary_entries e JOIN dictionaries d ON d.id = e.dictionary_id")
          .add(" WHERE e.letter_ar = ?", letter)
          .addEither(dictionaryId, " AND e.dictionary_id = ? ORDER BY e.entry_order",
                     " ORDER BY e.dictionary_id, e.entry_order")
          .add(" LIMIT ? OFFSET ?", kPageSize, offset));
  std::vector<DictionaryEntry> out;
  while (stmt.step()) out.push_back(mapDictionaryEntryRow(stmt));
  return out;
}

// The three bm25 weights apply to dictionary_fts's columns in their declared order; bm25 is lower
// for better matches, so ascending order puts the best first.
void DictionaryQueries::executeFts(const std::string& expression, std::optional<std::int64_t> dictionaryId,
                                   std::vector<DictionaryEntry>& into, std::unordered_set<std::int64_t>& seen) {
  auto stmt = cache_.prepare(QueryText(std::string(kEntrySelect) +
                                       " FROM dictionary_fts f JOIN dictionary_entries e ON e.id = f.rowid "
                                       "JOIN dictionaries d ON d.id = e.dictionary_id WHERE dictionary_fts MATCH ?")
                                 .add("", expression)
                                 .addIf(dictionaryId, " AND e.dictionary_id = ?")
                                 .add(" ORDER BY bm25(dictionary_fts, 15.0, 12.0, 1.0) LIMIT ?", kSearchLimit));
  // Map the whole result before merging, so a bad row fails the search without a partial list.
  std::vector<DictionaryEntry> rows;
  while (stmt.step()) rows.push_back(mapDictionaryEntryRow(stmt));
  for (auto& entry : rows) {
    if (seen.insert(entry.id).second) into.push_back(std::move(entry));
  }
}

// Only the first three words give candidates, and the roots are bound as one JSON array so the
// statement text stays the same however many there are: ["عزف","غبن"] for two words. Entries match
// when root_ar equals a candidate exactly.
void DictionaryQueries::executeRoots(const std::string& query, std::optional<std::int64_t> dictionaryId,
                                     std::vector<DictionaryEntry>& into, std::unordered_set<std::int64_t>& seen) {
  std::vector<std::string> roots;
  const std::vector<std::string> words = splitNormalizedTokens(normalizeArabic(query));
  for (std::size_t i = 0; i < words.size() && i < 3; ++i) addRootCandidates(words[i], roots);
  if (roots.empty()) return;
  std::string list = "[";
  for (const std::string& root : roots) list += (list.size() > 1 ? ",\"" : "\"") + root + "\"";
  list += "]";
  auto stmt = cache_.prepare(QueryText(std::string(kEntrySelect) +
                                       " FROM dictionary_entries e JOIN dictionaries d ON d.id = e.dictionary_id")
                                 .add(" WHERE e.root_ar IN (SELECT value FROM json_each(?))", list)
                                 .addIf(dictionaryId, " AND e.dictionary_id = ?")
                                 .add(" ORDER BY e.dictionary_id, e.entry_order LIMIT ?", kSearchLimit));
  std::vector<DictionaryEntry> rows;
  while (stmt.step()) rows.push_back(mapDictionaryEntryRow(stmt));
  for (auto& entry : rows) {
    if (seen.insert(entry.id).second) into.push_back(std::move(entry));
  }
}

std::vector<DictionaryEntry> DictionaryQueries::search(const std::string& query,
                                                       std::optional<std::int64_t> dictionaryId) {
  // An expression that comes out empty means the query held nothing searchable, and no tier runs.
  const std::string first = buildSafeFtsQuery(query, true);
  if (first.empty()) return {};
  std::vector<DictionaryEntry> result;
  std::unordered_set<std::int64_t> seen;
  executeFts(first, dictionaryId, result, seen);
  // The exact form is asked for only when the prefix query found nothing at all.
  if (result.empty() && endsWithStar(first)) {
    const std::string exact = buildSafeFtsQuery(query, false);
    if (!exact.empty()) executeFts(exact, dictionaryId, result, seen);
  }
  // The entry of the word's root ("المعازف" → عزف), before the looser fallbacks.
  executeRoots(query, dictionaryId, result, seen);
  // The stripped retry is skipped when it builds the same expression as the first query, which
  // would find only entries already listed.
  if (result.size() < kPrefixFallbackThreshold) {
    if (auto stripped = stripLightArabicPrefixes(query)) {
      const std::string fallback = buildSafeFtsQuery(*stripped, true);
      if (!fallback.empty() && fallback != first) executeFts(fallback, dictionaryId, result, seen);
    }
  }
  // Each tier has its own limit, so the merged list can be longer than kSearchLimit; only the
  // earliest tiers' entries are kept.
  if (result.size() > static_cast<std::size_t>(kSearchLimit)) result.resize(kSearchLimit);
  return result;
}

}  // namespace nurvel
