#include "data/hadith_finder.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "core/arabic_norm.h"
#include "core/arabic_stem.h"
#include "core/typed_text.h"
#include "core/utf8.h"

namespace nurvel {

namespace {

// The names, joined spellings and sigla a reference may name its collection by, folded and
// without spaces ("ابو داود" and "ابوداود" are one key). The one- and two-letter sigla are
// those of the takhrij books (Ibn Hajar's Taqrib among them): خ al-Bukhari, م Muslim,
// د Abu Dawud, ت al-Tirmidhi, ن or س al-Nasa'i, جه or ق Ibn Majah, ط the Muwatta.
struct CollectionName {
  const char* written;
  std::int64_t collectionId;
};
constexpr CollectionName kCollectionNames[] = {
    {"البخاري", 1},       {"بخاري", 1},        {"خ", 1},
    {"مسلم", 2},          {"م", 2},
    {"رياض الصالحين", 3}, {"رياض", 3},         {"الرياض", 3},
    {"أبي داود", 4},      {"أبو داود", 4},     {"أبي داوود", 4}, {"أبو داوود", 4}, {"أبا داود", 4},
    {"داود", 4},          {"داوود", 4},        {"د", 4},
    {"الترمذي", 5},       {"ترمذي", 5},        {"ت", 5},
    {"النسائي", 6},       {"نسائي", 6},        {"النساي", 6},    {"المجتبى", 6},   {"ن", 6}, {"س", 6},
    {"ابن ماجه", 7},      {"ابن ماجة", 7},     {"ماجه", 7},      {"ماجة", 7},      {"جه", 7}, {"ق", 7},
    {"الموطأ", 8},        {"موطأ", 8},         {"موطأ مالك", 8}, {"مالك", 8},      {"ط", 8},
};

// Words that stand around a reference as books and students print it and name nothing:
// "رواه البخاري برقم 6018", "أخرجه مسلم في صحيحه حديث رقم 2564", "سنن النسائي حديث رقم 5711",
// "ح 24". Folded.
constexpr const char* kReferenceWords[] = {
    "رواه", "روى", "اخرجه", "اخرج", "خرجه", "انظر", "حديث", "الحديث", "رقم", "برقم", "بالرقم", "ح", "رقمه",
    "في", "صحيح", "صحيحه", "سنن", "سننه", "السنن", "جامع", "جامعه", "الجامع", "كتاب", "الامام", "الحافظ",
};

std::string withoutSpaces(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c != ' ') out.push_back(c);
  }
  return out;
}

std::optional<std::int64_t> collectionNamed(const std::string& joinedWords) {
  for (const CollectionName& c : kCollectionNames) {
    if (joinedWords == withoutSpaces(normalizeArabic(c.written))) return c.collectionId;
  }
  return std::nullopt;
}

bool isReferenceWord(const std::string& word) {
  return std::any_of(std::begin(kReferenceWords), std::end(kReferenceWords),
                     [&](const char* w) { return word == w; });
}

bool isDigit(char32_t cp) { return (cp >= U'0' && cp <= U'9') || (cp >= 0x0660 && cp <= 0x0669); }
char digitOf(char32_t cp) { return static_cast<char>(cp >= 0x0660 ? U'0' + (cp - 0x0660) : cp); }

// A reference's pieces: its words (folded) and its numbers, in order. Letters and digits glued
// together ("خ6018", "الترمذي2516") are two pieces; a point or the Arabic decimal separator
// between digits keeps a sub-number with its number ("36.2", "٣٦٫٢"), and a Latin letter right
// after the digits is sunnah.com's way of writing it ("36b" is "36.2"); a hyphen between two
// numbers is a range printed as one hadith ("3667-3668"), of which the first is looked up.
struct Piece {
  bool number = false;
  std::string text;
};

std::vector<Piece> referencePieces(std::string_view text) {
  std::vector<Piece> pieces;
  std::string word;
  auto endWord = [&]() {
    if (word.empty()) return;
    const std::string folded = normalizeArabic(word);
    for (const std::string& w : splitNormalizedTokens(folded)) pieces.push_back({false, w});
    word.clear();
  };
  for (std::size_t pos = 0; pos < text.size();) {
    Utf8Char d = decodeUtf8(text, pos);
    if (isDigit(d.cp)) {
      endWord();
      std::string number;
      while (pos < text.size() && isDigit((d = decodeUtf8(text, pos)).cp)) {
        number.push_back(digitOf(d.cp));
        pos += d.length;
      }
      // A sub-number.
      if (pos < text.size()) {
        d = decodeUtf8(text, pos);
        const std::size_t after = pos + d.length;
        if ((d.cp == U'.' || d.cp == 0x066B) && after < text.size() && isDigit(decodeUtf8(text, after).cp)) {
          number.push_back('.');
          pos = after;
          while (pos < text.size() && isDigit((d = decodeUtf8(text, pos)).cp)) {
            number.push_back(digitOf(d.cp));
            pos += d.length;
          }
        } else if (((d.cp >= U'a' && d.cp <= U'z') || (d.cp >= U'A' && d.cp <= U'Z')) &&
                   (after >= text.size() || !std::isalpha(static_cast<unsigned char>(text[after])))) {
          const int index = static_cast<int>((d.cp | 0x20) - U'a') + 1;
          if (index > 1) number += "." + std::to_string(index);
          pos = after;
        } else if (d.cp == U'-' && after < text.size() && isDigit(decodeUtf8(text, after).cp)) {
          pos = after;
          while (pos < text.size() && isDigit(decodeUtf8(text, pos).cp)) pos += decodeUtf8(text, pos).length;
        }
      }
      pieces.push_back({true, number});
      continue;
    }
    word.append(text.substr(pos, d.length));
    pos += d.length;
  }
  endWord();
  return pieces;
}

// The letters of folded text (normalizeArabic leaves no other in a word), for the edits.
constexpr std::u32string_view kFoldedLetters = U"ءابتثجحخدذرزسشصضطظعغفقكلمنهوي";

// Letter pairs students write one for the other: an edit between them costs half.
constexpr std::pair<char32_t, char32_t> kConfusable[] = {
    {U'ض', U'ظ'}, {U'ذ', U'ز'}, {U'س', U'ص'}, {U'ت', U'ط'}, {U'ه', U'ح'}, {U'ذ', U'د'}, {U'ث', U'س'}, {U'ء', U'ا'},
};

bool confusable(char32_t a, char32_t b) {
  for (const auto& [x, y] : kConfusable) {
    if ((a == x && b == y) || (a == y && b == x)) return true;
  }
  return false;
}

std::string toUtf8(const std::u32string& word) {
  std::string out;
  for (char32_t c : word) appendUtf8(out, c);
  return out;
}

// The words one edit from `word` (folded), each with its cost: 1 for a letter added, dropped,
// changed or two neighbours swapped, 0.5 for a confusable letter changed. A word of three
// letters gets the confusable changes only: any other edit of so short a word is another word.
std::unordered_map<std::string, double> wordsOneEditAway(const std::string& word) {
  std::u32string w;
  for (std::size_t pos = 0; pos < word.size();) {
    const Utf8Char d = decodeUtf8(word, pos);
    w.push_back(d.cp);
    pos += d.length;
  }
  std::unordered_map<std::string, double> out;
  auto put = [&](const std::u32string& v, double cost) {
    if (v == w || v.empty()) return;
    auto [it, added] = out.emplace(toUtf8(v), cost);
    if (!added) it->second = std::min(it->second, cost);
  };
  const bool full = w.size() >= 4;
  for (std::size_t i = 0; i < w.size(); ++i) {
    for (char32_t c : kFoldedLetters) {
      if (c == w[i]) continue;
      const bool cheap = confusable(c, w[i]);
      if (!full && !cheap) continue;
      std::u32string v = w;
      v[i] = c;
      put(v, cheap ? 0.5 : 1.0);
    }
  }
  if (!full) return out;
  for (std::size_t i = 0; i < w.size(); ++i) put(w.substr(0, i) + w.substr(i + 1), 1.0);
  for (std::size_t i = 0; i + 1 < w.size(); ++i) {
    std::u32string v = w;
    std::swap(v[i], v[i + 1]);
    put(v, 1.0);
  }
  for (std::size_t i = 0; i <= w.size(); ++i) {
    for (char32_t c : kFoldedLetters) put(w.substr(0, i) + c + w.substr(i), 1.0);
  }
  return out;
}

}  // namespace

const char* matchKindName(MatchKind kind) {
  switch (kind) {
    case MatchKind::reference: return "reference";
    case MatchKind::exact: return "exact";
    case MatchKind::close: return "close";
    case MatchKind::nearby: return "nearby";
    case MatchKind::corrected: return "corrected";
  }
  return "exact";
}

std::optional<HadithReference> parseHadithReference(std::string_view query) {
  const std::vector<Piece> pieces = referencePieces(cleanTypedText(query));
  // One number, anywhere among the words: books print it after the name, a student's note
  // often before ("6018 البخاري").
  std::optional<std::size_t> numberAt;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (!pieces[i].number) continue;
    if (numberAt) return std::nullopt;
    numberAt = i;
  }
  if (!numberAt) return std::nullopt;
  std::string number = pieces[*numberAt].text;
  std::vector<std::string> name;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i == *numberAt) continue;
    const std::string& word = pieces[i].text;
    // "2564 تابع" is how a follow-up chain is numbered, "مقدمة 5" a report of Muslim's
    // introduction: both are part of the number as the edition stores it.
    if (word == "تابع" && i == *numberAt + 1 && number.find('.') == std::string::npos) {
      number += " تابع";
      continue;
    }
    if (word == normalizeArabic("مقدمة") && i + 1 == *numberAt) {
      number = "مقدمة " + number;
      continue;
    }
    // A filler word is dropped, unless it is the whole name ("صحيح" alone names nothing, but
    // neither does it make "صحيح 5" a reference).
    if (isReferenceWord(word)) continue;
    name.push_back(word);
  }
  // Only filler words: a bare number ("رقم 24", "ح 24"); the chosen collections decide.
  if (name.empty()) return HadithReference{std::nullopt, number};
  // The words left are names of one collection, each of one to three words written apart or
  // together ("ابن ماجه", "ابنماجه"; "مالك في الموطأ").
  std::optional<std::int64_t> collection;
  for (std::size_t at = 0; at < name.size();) {
    std::optional<std::int64_t> named;
    std::size_t length = std::min<std::size_t>(3, name.size() - at);
    for (; length > 0 && !named; --length) {
      std::string joined;
      for (std::size_t k = at; k < at + length; ++k) joined += name[k];
      named = collectionNamed(joined);
      if (named) at += length;
    }
    if (!named || (collection && *collection != *named)) return std::nullopt;
    collection = named;
  }
  return HadithReference{collection, number};
}

std::string didYouMeanLine(const std::vector<FoundHadith>& found) {
  for (const FoundHadith& f : found) {
    if (f.kind == MatchKind::corrected && !f.correctedQuery.empty()) return "هل تقصد: " + f.correctedQuery;
  }
  return {};
}

std::string missingReferenceLine(std::string_view query, const std::vector<FoundHadith>& found) {
  std::vector<const HadithRecord*> nearby;
  for (const FoundHadith& f : found) {
    if (f.kind == MatchKind::nearby) nearby.push_back(&f.hadith);
  }
  const std::optional<HadithReference> reference = parseHadithReference(query);
  if (nearby.empty() || !reference) return {};
  std::string line = "ليس في " + nearby.front()->collectionTitleAr + " حديث برقم " + reference->number;
  line += nearby.size() == 1 ? "؛ أقرب رقم إليه: " : "؛ أقرب الأرقام إليه: ";
  for (std::size_t i = 0; i < nearby.size(); ++i) line += (i == 0 ? "" : "، ") + nearby[i]->hadithNumber;
  return line;
}

bool isAgreedUpon(std::int64_t collectionId, const std::vector<HadithParallel>& parallels) {
  bool bukhari = collectionId == 1;
  bool muslim = collectionId == 2;
  for (const HadithParallel& p : parallels) {
    bukhari = bukhari || p.collectionId == 1;
    muslim = muslim || p.collectionId == 2;
  }
  return bukhari && muslim;
}

std::optional<HadithRecord> HadithFinder::byReferenceNumber(std::int64_t collectionId, const std::string& number) {
  if (auto exact = hadiths_.byCollectionAndNumber(collectionId, number)) return exact;
  if (number.empty() || number.size() > 9 ||
      !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  const std::int64_t wanted = std::stoll(number);
  // Numbers printed as one hadith ("3667-3668", "6073-6075") are found by any of them.
  auto stmt = cache_.prepare(
      QueryText(std::string(kHadithSelect) + " FROM hadiths h" + kHadithJoins)
          .add(" WHERE h.collection_id = ? AND h.hadith_number LIKE '%_-_%'"
               " AND CAST(h.hadith_number AS INTEGER) <= ?"
               " AND CAST(substr(h.hadith_number, instr(h.hadith_number, '-') + 1) AS INTEGER) >= ?"
               " ORDER BY h.hadith_order LIMIT 1",
               collectionId, wanted, wanted));
  if (!stmt.step()) return std::nullopt;
  return mapHadithRow(stmt, narrators_);
}

std::vector<HadithRecord> HadithFinder::referenced(const HadithReference& reference,
                                                   std::optional<std::int64_t> collectionId,
                                                   const std::optional<std::string>& gradeClass) {
  std::vector<std::int64_t> collections;
  if (reference.collectionId) {
    collections.push_back(*reference.collectionId);
  } else if (collectionId) {
    collections.push_back(*collectionId);
  } else {
    for (const CollectionInfo& c : hadiths_.collections()) collections.push_back(c.id);
  }
  std::vector<HadithRecord> out;
  for (std::int64_t c : collections) {
    auto found = byReferenceNumber(c, reference.number);
    if (!found) continue;
    // The hadith a reference names is shown whatever its grade; a bare number is a search
    // through the chosen hadiths like any other.
    if (!reference.collectionId && gradeClass && (!found->leadGrade || found->leadGrade->gradeClass != *gradeClass)) {
      continue;
    }
    out.push_back(std::move(*found));
  }
  return out;
}

std::vector<HadithRecord> HadithFinder::nearestNumbers(std::int64_t collectionId, const std::string& number) {
  std::int64_t wanted = 0;
  for (char c : number) {
    if (c < '0' || c > '9') break;
    wanted = wanted * 10 + (c - '0');
    if (wanted > 1000000) return {};
  }
  if (wanted == 0) return {};
  // The numbers are text ("36.2", "36 تابع", "3667-3668"); their leading integer orders them.
  // A miss is rare, so a pass over one collection's numbers is cheap enough here.
  std::vector<HadithRecord> out;
  for (const bool below : {true, false}) {
    auto stmt = cache_.prepare(
        QueryText(std::string(kHadithSelect) + " FROM hadiths h" + kHadithJoins)
            .add(below ? " WHERE h.collection_id = ? AND CAST(h.hadith_number AS INTEGER) BETWEEN 1 AND ? - 1"
                         " ORDER BY CAST(h.hadith_number AS INTEGER) DESC, h.hadith_order DESC LIMIT 1"
                       : " WHERE h.collection_id = ? AND CAST(h.hadith_number AS INTEGER) > ?"
                         " ORDER BY CAST(h.hadith_number AS INTEGER), h.hadith_order LIMIT 1",
                 collectionId, wanted));
    if (stmt.step()) out.push_back(mapHadithRow(stmt, narrators_));
  }
  return out;
}

std::vector<std::string> HadithFinder::commonStems(const std::vector<std::string>& keys) {
  if (keys.empty()) return {};
  std::string placeholders;
  for (std::size_t i = 0; i < keys.size(); ++i) placeholders += i == 0 ? "?" : ",?";
  QueryText query("SELECT stem FROM common_stems WHERE stem IN (" + placeholders + ")");
  for (const std::string& key : keys) query.add("", key);
  auto stmt = cache_.prepare(query);
  std::vector<std::string> out;
  while (stmt.step()) out.push_back(stmt.getText("stem"));
  return out;
}

std::vector<FoundHadith> HadithFinder::closeMatches(const std::string& query, std::optional<std::int64_t> collectionId,
                                                    const std::vector<std::int64_t>& skip,
                                                    const std::optional<std::string>& gradeClass) {
  std::vector<QueryStems> groups = queryStems(query);
  if (groups.empty()) return {};
  if (groups.size() > kMaxCloseWords) groups.resize(kMaxCloseWords);

  // A word is left out when one of its keys is common ("واذا" is "و" + "اذا"); the rest must
  // be covered. A query of common words only keeps them all.
  std::vector<std::string> all;
  for (const QueryStems& g : groups) all.insert(all.end(), g.keys.begin(), g.keys.end());
  const std::vector<std::string> common = commonStems(all);
  std::vector<const QueryStems*> telling;
  for (const QueryStems& g : groups) {
    const bool isCommon = std::any_of(g.keys.begin(), g.keys.end(), [&](const std::string& k) {
      return std::find(common.begin(), common.end(), k) != common.end();
    });
    if (!isCommon) telling.push_back(&g);
  }
  if (telling.empty()) {
    for (const QueryStems& g : groups) telling.push_back(&g);
  }

  // Which hadiths hold each word: one look-up per word in the stem index; the words each hadith
  // covers are counted here. (One full-text expression asking for most of the words costs tens
  // of times more: the index cannot count the words a row holds, only list the rows.)
  const std::unordered_set<std::int64_t> skipped(skip.begin(), skip.end());
  struct Candidate {
    std::int64_t id;
    int words;
    double score;
  };
  std::unordered_map<std::int64_t, std::size_t> slot;  // id -> index in pool
  std::vector<Candidate> pool;
  std::vector<std::string> keys;
  const double total = static_cast<double>(hadithCount());
  std::vector<std::int64_t> rows;
  for (const QueryStems* g : telling) {
    keys.insert(keys.end(), g->keys.begin(), g->keys.end());
    auto stmt = cache_.prepare(
        QueryText("SELECT f.rowid AS id FROM hadiths_stem_fts f")
            .addIf(gradeClass,
                   " JOIN hadith_grades g ON g.hadith_id = f.rowid AND g.scholar_order = 0 AND g.grade_class = ?")
            .addEither(collectionId, " JOIN hadiths h ON h.id = f.rowid WHERE h.collection_id = ? AND", " WHERE")
            .add(" hadiths_stem_fts MATCH ?", stemGroupExpression(*g)));
    rows.clear();
    while (stmt.step()) rows.push_back(stmt.getInt("id"));
    // BM25's inverse document frequency of the word.
    const double df = static_cast<double>(rows.size());
    const double idf = std::log((total - df + 0.5) / (df + 0.5) + 1.0);
    for (std::int64_t id : rows) {
      if (skipped.count(id) != 0) continue;
      auto [it, added] = slot.emplace(id, pool.size());
      if (added) pool.push_back({id, 0, 0.0});
      Candidate& c = pool[it->second];
      ++c.words;
      c.score += idf;
    }
  }
  const int n = static_cast<int>(telling.size());
  const int least = n <= 2 ? 1 : (n + 1) / 2;
  pool.erase(std::remove_if(pool.begin(), pool.end(), [&](const Candidate& c) { return c.words < least; }),
             pool.end());
  auto better = [](const Candidate& a, const Candidate& b) {
    if (a.words != b.words) return a.words > b.words;
    if (a.score != b.score) return a.score > b.score;
    return a.id < b.id;
  };
  // The rarer words first, then BM25 proper (each word counted once: the shorter the matn the
  // more a word weighs) among the best few.
  const std::size_t kept = std::min(pool.size(), static_cast<std::size_t>(kCloseLimit) * 4);
  std::partial_sort(pool.begin(), pool.begin() + static_cast<std::ptrdiff_t>(kept), pool.end(), better);
  pool.resize(kept);
  if (pool.empty()) return {};
  // Lists of ids are bound as one JSON array, so each statement is prepared once, whatever the
  // length of the list.
  auto idArray = [&pool]() {
    std::string out = "[";
    for (const Candidate& c : pool) out += (out.size() > 1 ? "," : "") + std::to_string(c.id);
    return out + "]";
  };
  std::unordered_map<std::int64_t, double> length;
  double lengthSum = 0;
  {
    auto stmt = cache_.prepare(QueryText("SELECT id, length(matn_ar) AS len FROM hadiths")
                                   .add(" WHERE id IN (SELECT value FROM json_each(?))", idArray()));
    while (stmt.step()) {
      const double len = static_cast<double>(stmt.getInt("len"));
      length[stmt.getInt("id")] = len;
      lengthSum += len;
    }
  }
  const double average = length.empty() ? 1.0 : std::max(1.0, lengthSum / static_cast<double>(length.size()));
  constexpr double k1 = 1.2;
  constexpr double b = 0.75;
  for (Candidate& c : pool) {
    const double norm = (k1 + 1.0) / (1.0 + k1 * (1.0 - b + b * length[c.id] / average));
    c.score *= norm;
  }
  std::sort(pool.begin(), pool.end(), better);
  if (pool.size() > static_cast<std::size_t>(kCloseLimit)) pool.resize(kCloseLimit);

  std::unordered_map<std::int64_t, HadithRecord> records;
  {
    auto stmt = cache_.prepare(QueryText(std::string(kHadithSelect) + " FROM hadiths h" + kHadithJoins)
                                   .add(" WHERE h.id IN (SELECT value FROM json_each(?))", idArray()));
    while (stmt.step()) {
      HadithRecord r = mapHadithRow(stmt, narrators_);
      const std::int64_t id = r.id;
      records.emplace(id, std::move(r));
    }
  }
  std::vector<FoundHadith> out;
  for (const Candidate& c : pool) {
    auto it = records.find(c.id);
    if (it == records.end()) continue;
    FoundHadith found;
    found.hadith = std::move(it->second);
    found.kind = MatchKind::close;
    found.coveredWords = c.words;
    found.queryWords = n;
    found.matchedKeys = keys;
    out.push_back(std::move(found));
  }
  return out;
}

std::vector<FoundHadith> HadithFinder::correctedMatches(const std::string& query,
                                                        std::optional<std::int64_t> collectionId,
                                                        const std::vector<std::int64_t>& skip,
                                                        const std::optional<std::string>& gradeClass) {
  // A word the texts hold at least this often is taken as meant.
  constexpr std::int64_t kSettledWord = 20;
  // The spellings each doubtful word is asked for, its own included.
  constexpr std::size_t kSpellings = 5;
  constexpr std::int64_t kLimit = 20;
  std::vector<std::string> words = splitNormalizedTokens(normalizeArabic(query));
  if (words.empty() || words.size() > kMaxCloseWords) return {};
  words.erase(std::unique(words.begin(), words.end()), words.end());

  std::vector<std::unordered_map<std::string, double>> edits(words.size());
  std::string wanted = "[";
  auto want = [&](const std::string& w) { wanted += (wanted.size() > 1 ? ",\"" : "\"") + w + "\""; };
  for (std::size_t i = 0; i < words.size(); ++i) {
    want(words[i]);
    if (utf16Length(words[i]) < 3) continue;
    edits[i] = wordsOneEditAway(words[i]);
    for (const auto& [v, cost] : edits[i]) want(v);
  }
  wanted += "]";
  // The index's own vocabulary: how many hadith texts hold each word (fts5vocab reads the
  // full-text index in place; the table lives in the connection's temporary schema).
  cache_.prepare("CREATE VIRTUAL TABLE IF NOT EXISTS temp.hadith_words USING fts5vocab(main, 'hadiths_fts', 'col')")
      .step();
  std::unordered_map<std::string, std::int64_t> frequency;
  {
    auto stmt = cache_.prepare(QueryText("SELECT term, doc FROM temp.hadith_words WHERE col = 'matn'")
                                   .add(" AND term IN (SELECT value FROM json_each(?))", wanted));
    while (stmt.step()) frequency[stmt.getText("term")] = stmt.getInt("doc");
  }
  struct Spelling {
    std::string word;
    double cost;
    std::int64_t frequency;
  };
  std::vector<std::vector<Spelling>> groups;
  bool mended = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const auto own = frequency.find(words[i]);
    const std::int64_t ownCount = own == frequency.end() ? 0 : own->second;
    std::vector<Spelling> group;
    if (ownCount > 0) group.push_back({words[i], 0.0, ownCount});
    if (ownCount < kSettledWord) {
      std::vector<Spelling> others;
      for (const auto& [v, cost] : edits[i]) {
        auto it = frequency.find(v);
        if (it != frequency.end() && it->second > ownCount) others.push_back({v, cost, it->second});
      }
      std::sort(others.begin(), others.end(), [](const Spelling& a, const Spelling& b) {
        if (a.cost != b.cost) return a.cost < b.cost;
        if (a.frequency != b.frequency) return a.frequency > b.frequency;
        return a.word < b.word;
      });
      for (Spelling& s : others) {
        if (group.size() >= kSpellings) break;
        group.push_back(std::move(s));
        mended = true;
      }
    }
    // A word nothing in the texts resembles is left out rather than left to fail the rest.
    if (!group.empty()) groups.push_back(std::move(group));
  }
  if (!mended || groups.size() < std::min<std::size_t>(2, words.size())) return {};

  std::string expression;
  for (const auto& group : groups) {
    if (!expression.empty()) expression += " AND ";
    if (group.size() == 1) {
      expression += group.front().word;
      continue;
    }
    expression += '(';
    for (std::size_t k = 0; k < group.size(); ++k) expression += (k == 0 ? "" : " OR ") + group[k].word;
    expression += ')';
  }
  const std::unordered_set<std::int64_t> skipped(skip.begin(), skip.end());
  auto stmt = cache_.prepare(
      QueryText(std::string(kHadithSelect) + " FROM hadiths_fts f JOIN hadiths h ON h.id = f.rowid" + kHadithJoins)
          .add(" WHERE hadiths_fts MATCH ?", expression)
          .addIf(collectionId, " AND h.collection_id = ?")
          .addIf(gradeClass, " AND g.grade_class = ?")
          .add(" ORDER BY bm25(hadiths_fts, 10.0, 1.0) LIMIT ?", kLimit));
  std::vector<FoundHadith> out;
  while (stmt.step()) {
    HadithRecord record = mapHadithRow(stmt, narrators_);
    if (skipped.count(record.id) != 0) continue;
    FoundHadith found;
    found.hadith = std::move(record);
    found.kind = MatchKind::corrected;
    out.push_back(std::move(found));
  }
  if (out.empty()) return out;
  // The query as the best match spells it: each word as the first of its spellings its text holds.
  const std::vector<std::string> text = splitNormalizedTokens(normalizeArabic(out.front().hadith.matnAr));
  const std::unordered_set<std::string> held(text.begin(), text.end());
  std::string corrected;
  for (const auto& group : groups) {
    std::string chosen = group.front().word;
    for (const Spelling& s : group) {
      if (held.count(s.word) != 0) {
        chosen = s.word;
        break;
      }
    }
    corrected += (corrected.empty() ? "" : " ") + chosen;
  }
  for (FoundHadith& f : out) f.correctedQuery = corrected;
  return out;
}

std::int64_t HadithFinder::hadithCount() {
  // The collections' own totals: a row each, where counting the hadiths would read them all.
  auto stmt = cache_.prepare("SELECT COALESCE(SUM(hadith_count), 0) AS n FROM collections");
  return stmt.step() ? std::max<std::int64_t>(stmt.getInt("n"), 1) : 1;
}

std::vector<FoundHadith> HadithFinder::find(const std::string& typed, std::optional<std::int64_t> collectionId,
                                           const std::optional<std::string>& gradeClass) {
  const std::string query = mapTypedText(typed);
  std::vector<FoundHadith> out;
  std::vector<std::int64_t> taken;
  auto add = [&](HadithRecord record, MatchKind kind) {
    if (std::find(taken.begin(), taken.end(), record.id) != taken.end()) return;
    taken.push_back(record.id);
    FoundHadith found;
    found.hadith = std::move(record);
    found.kind = kind;
    out.push_back(std::move(found));
  };
  const std::optional<HadithReference> reference = parseHadithReference(query);
  if (reference) {
    std::vector<HadithRecord> named = referenced(*reference, collectionId, gradeClass);
    // A number the edition lacks is said so, with the numbers on either side of it, before
    // any text that happens to hold the words.
    if (named.empty() && reference->collectionId) {
      for (HadithRecord& r : nearestNumbers(*reference->collectionId, reference->number)) {
        add(std::move(r), MatchKind::nearby);
      }
    }
    for (HadithRecord& r : named) add(std::move(r), MatchKind::reference);
  }
  const std::vector<HadithRecord> exact = hadiths_.search(query, collectionId, gradeClass);
  for (const HadithRecord& r : exact) add(r, MatchKind::exact);
  // A full page of exact results already holds everything the looser tiers would add first; a
  // reference asks for no text, so stems of a collection's name would only find noise.
  if (reference || exact.size() >= static_cast<std::size_t>(HadithQueries::kSearchLimit)) return out;
  std::vector<FoundHadith> close = closeMatches(query, collectionId, taken, gradeClass);
  // When few texts hold the words as typed and no close match holds them all in some form, a
  // slip in the spelling is the likelier reason: the mended query's hadiths come first.
  const bool allCovered = !close.empty() && close.front().coveredWords >= close.front().queryWords;
  if (exact.size() < kFewExact && !allCovered) {
    for (FoundHadith& f : correctedMatches(query, collectionId, taken, gradeClass)) {
      taken.push_back(f.hadith.id);
      out.push_back(std::move(f));
    }
    close.erase(std::remove_if(close.begin(), close.end(),
                               [&](const FoundHadith& f) {
                                 return std::find(taken.begin(), taken.end(), f.hadith.id) != taken.end();
                               }),
                close.end());
  }
  for (FoundHadith& f : close) out.push_back(std::move(f));
  return out;
}

std::vector<HadithParallel> HadithFinder::parallels(std::int64_t hadithId) {
  auto stmt = cache_.prepare(
      QueryText("SELECT p.parallel_id AS parallel_id, h.collection_id AS collection_id, c.slug AS collection_slug, "
                "h.hadith_number AS hadith_number, p.shared_runs AS shared_runs FROM hadith_parallels p "
                "JOIN hadiths h ON h.id = p.parallel_id JOIN collections c ON c.id = h.collection_id")
          .add(" WHERE p.hadith_id = ? ORDER BY h.collection_id, h.hadith_order", hadithId));
  std::vector<HadithParallel> out;
  while (stmt.step()) {
    HadithParallel p;
    p.hadithId = stmt.getInt("parallel_id");
    p.collectionId = stmt.getInt("collection_id");
    p.collectionSlug = stmt.getText("collection_slug");
    p.hadithNumber = stmt.getText("hadith_number");
    p.sharedRuns = stmt.getInt("shared_runs");
    out.push_back(std::move(p));
  }
  return out;
}

}  // namespace nurvel
