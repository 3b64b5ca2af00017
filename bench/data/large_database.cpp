/*
 * Generates, checks and reuses a synthetic benchmark database with the program's schema, filled
 * with Zipf-weighted Arabic text so that full-text queries see realistic hit counts. A seeded
 * Vocabulary supplies every word, and its random generator drives all the other draws, so one seed
 * and one call order give the same database on each run. ensureLargeDatabase reuses a file whose
 * sources row 1 carries the present generation mark and refuses to replace a file that lacks the
 * generator's prefix. Otherwise it writes a temporary file and renames it into place.
 * vocabularyWord and vocalisedText rebuild a Vocabulary to give the benchmarks a word by rank or a
 * block of vocalised text.
 */
#include "large_database.h"

#include <cmath>
#include <functional>
#include <random>
#include <string_view>
#include <vector>

#include "core/arabic_norm.h"
#include "data/ranked_lists.h"
#include "data/schema.h"
#include "data/sqlite.h"

namespace nurvel::bench {

namespace fs = std::filesystem;

namespace {

constexpr const char* kGeneration = "nurvel bench database, generation 2";

// The marker of a database written by this generator with the present schema: a schema change
// (a new table the program reads) makes the next run write the database anew.
std::string generationMark() {
  // The schema's hash is part of the mark, so editing kSchemaSql changes the string isComplete
  // compares against, and the next run regenerates.
  return std::string(kGeneration) + ", schema " + std::to_string(std::hash<std::string_view>{}(kSchemaSql));
}

// Frequent words of hadith texts, so that realistic queries have realistic hit counts.
const std::vector<std::string>& commonWords() {
  // Order matters: Vocabulary gives earlier entries larger weights, so the first words here are
  // drawn most often.
  static const std::vector<std::string> words = {
      "قال", "رسول", "الله", "صلى", "عليه", "وسلم", "عن", "في", "من", "على", "إلى", "أن", "إن", "ما", "لا",
      "كان", "النبي", "يوم", "الناس", "الصلاة", "رجل", "ثم", "حتى", "إذا", "هذا", "الذي", "فقال", "قالت",
      "الجنة", "النار", "الإيمان", "الصدقة", "الصيام", "الحج", "الزكاة", "المسجد", "الأعمال", "بالنيات",
      "امرئ", "هجرته", "دنيا", "يصيبها", "امرأة", "ينكحها", "الوضوء", "الطهور", "شطر", "الميزان", "سبحان",
      "الحمد", "تملأ", "السماوات", "الأرض", "القيامة", "الليل", "النهار", "الفجر", "العصر", "المغرب",
      "العشاء", "ركعتين", "ركعة", "سجد", "قرأ", "القرآن", "سورة", "الكتاب", "العلم", "أحدكم", "فليصل",
      "يحب", "لأخيه", "لنفسه", "المسلم", "المؤمن", "أخو", "يظلمه", "يسلمه", "حاجة", "كربة", "ستر",
      "البر", "حسن", "الخلق", "الإثم", "حاك", "صدرك", "كرهت", "يطلع", "عائشة", "أبي", "هريرة", "عمر",
      "الخطاب", "أنس", "مالك", "عبد", "بن", "حدثنا", "أخبرنا", "سمعت", "يقول", "قتيبة", "سعيد", "سفيان",
      "الزهري", "نافع", "ابن", "عباس", "جابر", "معاذ", "جبل", "بلال", "الأذان", "الإقامة", "الجمعة", "الخطبة"};
  return words;
}

const std::vector<char32_t>& letters() {
  // Vocabulary draws letters only from the first 28 entries (indices 0 to 27), and the dictionary
  // entries' letter column also cycles through only those 28.
  static const std::vector<char32_t> l = {0x0627, 0x0628, 0x062A, 0x062B, 0x062C, 0x062D, 0x062E, 0x062F, 0x0630,
                                          0x0631, 0x0632, 0x0633, 0x0634, 0x0635, 0x0636, 0x0637, 0x0638, 0x0639,
                                          0x063A, 0x0641, 0x0642, 0x0643, 0x0644, 0x0645, 0x0646, 0x0647, 0x0648,
                                          0x064A, 0x0629, 0x0649, 0x0623, 0x0625, 0x0624, 0x0626, 0x0621};
  return l;
}

// Encodes one code point as one, two or three UTF-8 bytes; for example, 0x0627 gives 0xD8 0xA7.
// Every letter and mark used here takes the two-byte branch.
void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The vocabulary: the common words first (the most frequent), then 6,000 generated words of
// 3 to 7 letters, some with the article or a conjunction in front.
class Vocabulary {
 public:
  // The constructor itself consumes the generator, so two Vocabularies with the same seed hold the
  // same words and continue from the same state.
  explicit Vocabulary(unsigned seed) : rng_(seed) {
    words_ = commonWords();
    std::uniform_int_distribution<int> length(3, 7);
    std::uniform_int_distribution<std::size_t> letter(0, 27);  // the plain letters
    std::uniform_int_distribution<int> prefix(0, 9);
    for (int i = 0; i < 6000; ++i) {
      std::string word;
      // A draw of 0 to 2 (three in ten) prefixes the article, a draw of 3 prefixes the
      // conjunction, and the rest leave the word bare. Generated words can repeat each other or a
      // common word.
      const int p = prefix(rng_);
      if (p < 3) word = "ال";
      if (p == 3) word = "و";
      const int n = length(rng_);
      for (int k = 0; k < n; ++k) appendUtf8(word, letters()[letter(rng_)]);
      words_.push_back(word);
    }
    // Zipf weights: the k-th word is drawn with weight 1 / (k + 1).
    std::vector<double> weights;
    // Weights fall as 1 / (k + 1)^0.9: rank 0 has weight 1 and rank 9 about 0.13, so the common
    // words dominate the draws.
    for (std::size_t k = 0; k < words_.size(); ++k) weights.push_back(1.0 / std::pow(static_cast<double>(k + 1), 0.9));
    pick_ = std::discrete_distribution<std::size_t>(weights.begin(), weights.end());
  }

  // `count` words; vocalised ones carry a short vowel, shadda or tanwin after most letters.
  std::string text(std::size_t count, bool vocalised) {
    std::string out;
    std::uniform_int_distribution<int> mark(0, 9);
    std::uniform_int_distribution<int> vowel(0x064B, 0x0652);
    for (std::size_t i = 0; i < count; ++i) {
      // Every eleventh gap (i = 10, 21, ...) gets an Arabic comma, and the others get a space.
      if (i > 0) out += (i % 11 == 10) ? "، " : " ";
      const std::string& word = words_[pick_(rng_)];
      if (!vocalised) {
        out += word;
        continue;
      }
      for (std::size_t b = 0; b < word.size();) {
        // A lead byte of 0xC0 or more starts a two-byte letter, and anything lower is a single
        // byte. Every vocabulary letter is two bytes in UTF-8, so marks land only between whole
        // letters.
        const std::size_t len = (static_cast<unsigned char>(word[b]) >= 0xC0) ? 2 : 1;
        out.append(word, b, len);
        b += len;
        // Seven in ten letters get one mark, drawn from 0x064B to 0x0652.
        if (mark(rng_) < 7) appendUtf8(out, static_cast<char32_t>(vowel(rng_)));
      }
    }
    return out;
  }

  // Exposed so that generate draws from the same sequence; reordering any draw changes the whole
  // database.
  std::mt19937& rng() { return rng_; }
  // at() throws for a rank beyond the vocabulary.
  const std::string& word(std::size_t rank) const { return words_.at(rank); }

 private:
  std::mt19937 rng_;
  std::vector<std::string> words_;
  std::discrete_distribution<std::size_t> pick_;
};

// A missing file, any failure to open or read, a missing row or a different mark all count as
// incomplete.
bool isComplete(const fs::path& path) {
  if (!fs::exists(path)) return false;
  try {
    auto db = sqlite::Connection::openReadOnly(path);
    auto stmt = db.prepare("SELECT title FROM sources WHERE id = 1");
    return stmt.step() && stmt.getText("title") == generationMark();
  } catch (const std::exception&) {
    return false;
  }
}

void generate(const fs::path& path, const LargeDatabaseSize& size) {
  Vocabulary vocabulary(1234);
  auto& rng = vocabulary.rng();
  auto db = sqlite::Connection::openReadWrite(path);
  // Journaling and syncing are off because the file is temporary: a crash leaves only the .tmp
  // file, which the next run removes. Everything up to COMMIT runs as one transaction.
  db.exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; PRAGMA page_size = 4096; BEGIN;");
  db.exec(kSchemaSql);

  db.exec(
      "INSERT INTO collections VALUES (1, 'bukhari', 'صحيح البخاري', 'البخاري', 256, 1, 0, 0),"
      " (2, 'muslim', 'صحيح مسلم', 'مسلم', 261, 1, 0, 0), (3, 'riyad', 'رياض الصالحين', 'النووي', 676, 0, 0, 0);");
  const std::size_t booksPerCollection = 100;
  {
    auto insert = db.prepare("INSERT INTO books VALUES (?, ?, ?, ?, 0, NULL, NULL)");
    for (std::int64_t c = 1; c <= 3; ++c) {
      for (std::size_t b = 1; b <= booksPerCollection; ++b) {
        // Book ids run consecutively per collection: collection 2, book 5 gets id 105.
        insert.bindAll(static_cast<std::int64_t>((c - 1) * booksPerCollection + b), c, static_cast<std::int64_t>(b),
                       "كتاب " + vocabulary.text(2, false));
        insert.run();
        insert.reset();
      }
    }
  }
  {
    auto insert = db.prepare(
        "INSERT INTO narrators (id, external_id, name_ar, display_name_ar, kunya_ar, tabaqa_ar, death_hijri, "
        "grade_tier, hadith_count_total) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    auto fts = db.prepare("INSERT INTO narrators_fts(rowid, name, display_name, other_names) VALUES (?, ?, ?, ?)");
    const char* tiers[] = {"sahabi", "thiqah", "thiqah", "saduq", "weak", "unknown"};
    std::uniform_int_distribution<int> tier(0, 5);
    std::uniform_int_distribution<int> count(0, 3000);
    for (std::size_t i = 1; i <= size.narrators; ++i) {
      const std::string name = vocabulary.text(5, false);
      const std::string display = vocabulary.text(3, false);
      const std::string kunya = "أبو " + vocabulary.text(1, false);
      // The tabaqa cycles through 12 values and the death year through 100 to 299 by id. The
      // full-text row gets the normalized name, display name and kunya.
      insert.bindAll(static_cast<std::int64_t>(i), "n" + std::to_string(i), name, display, kunya,
                     "الطبقة " + std::to_string(i % 12), std::to_string(100 + i % 200), tiers[tier(rng)],
                     static_cast<std::int64_t>(count(rng)));
      insert.run();
      insert.reset();
      fts.bindAll(static_cast<std::int64_t>(i), normalizeArabic(name), normalizeArabic(display), normalizeArabic(kunya));
      fts.run();
      fts.reset();
    }
  }
  {
    auto insert = db.prepare(
        "INSERT INTO hadiths VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, NULL, NULL, NULL)");
    auto fts = db.prepare("INSERT INTO hadiths_fts(rowid, matn, sanad) VALUES (?, ?, ?)");
    std::uniform_int_distribution<std::size_t> matnWords(25, 120);
    std::uniform_int_distribution<std::size_t> sanadWords(12, 30);
    std::uniform_int_distribution<int> vocalised(0, 9);
    std::uniform_int_distribution<std::int64_t> companion(1, static_cast<std::int64_t>(size.narrators));
    for (std::size_t i = 1; i <= size.hadiths; ++i) {
      // Hadiths are split into thirds by id: with 300,000 hadiths, id 100001 gives 1 + 300000 /
      // 300000, which is collection 2.
      const std::int64_t collection = 1 + static_cast<std::int64_t>((i - 1) * 3 / size.hadiths);
      // Each collection's hadiths spread over its 100 books in order: with 300,000 hadiths, id
      // 100001 gives (100001 * 300 / 300000) % 100 = 0, so it lands in book 101, the collection's
      // first.
      const std::int64_t book = (collection - 1) * static_cast<std::int64_t>(booksPerCollection) + 1 +
                                static_cast<std::int64_t>((i * booksPerCollection * 3 / size.hadiths) % booksPerCollection);
      // Four in ten hadiths are vocalised. The flag is stored, and the index gets normalized text
      // either way.
      const bool tashkil = vocalised(rng) < 4;
      const std::string sanad = "حدثنا " + vocabulary.text(sanadWords(rng), tashkil);
      const std::string matn = vocabulary.text(matnWords(rng), tashkil);
      insert.bindAll(static_cast<std::int64_t>(i), collection, book, std::to_string(i), static_cast<std::int64_t>(i),
                     sanad, matn, static_cast<std::int64_t>(tashkil ? 1 : 0), companion(rng));
      insert.run();
      insert.reset();
      fts.bindAll(static_cast<std::int64_t>(i), normalizeArabic(matn), normalizeArabic(sanad));
      fts.run();
      fts.reset();
    }
  }
  db.exec("INSERT INTO dictionaries VALUES (1, 'nihaya', 'النهاية', 'ابن الأثير', 606, 'وصف', 0),"
          " (2, 'mashariq', 'مشارق الأنوار', 'القاضي عياض', 544, 'وصف', 0);");
  {
    auto insert = db.prepare("INSERT INTO dictionary_entries VALUES (?, ?, ?, ?, ?, ?, ?)");
    auto fts = db.prepare("INSERT INTO dictionary_fts(rowid, headword, root, definition) VALUES (?, ?, ?, ?)");
    std::uniform_int_distribution<std::size_t> definitionWords(10, 40);
    for (std::size_t i = 1; i <= size.entries; ++i) {
      const std::string headword = vocabulary.text(1, true);
      const std::string root = vocabulary.text(1, false);
      const std::string definition = vocabulary.text(definitionWords(rng), false);
      std::string letter;
      appendUtf8(letter, letters()[i % 28]);
      // Entries alternate between the two dictionaries by id parity, and the letter cycles through
      // the first 28 entries of letters().
      insert.bindAll(static_cast<std::int64_t>(i), static_cast<std::int64_t>(1 + i % 2), letter, headword, root,
                     definition, static_cast<std::int64_t>(i));
      insert.run();
      insert.reset();
      fts.bindAll(static_cast<std::int64_t>(i), normalizeArabic(headword), normalizeArabic(root),
                  normalizeArabic(definition));
      fts.run();
      fts.reset();
    }
  }
  // Secondary indexes are created after the bulk inserts rather than maintained row by row.
  db.exec(kIndexSql);
  // The shipped database has its full-text indexes merged into one segment each.
  db.exec(
      "INSERT INTO hadiths_fts(hadiths_fts) VALUES ('optimize');"
      "INSERT INTO narrators_fts(narrators_fts) VALUES ('optimize');"
      "INSERT INTO dictionary_fts(dictionary_fts) VALUES ('optimize');");
  // The ranked lists are written inside the same transaction as the data.
  writeRankedLists(db.handle());
  // The mark goes in last before COMMIT, so only a fully written file carries it.
  auto marker = db.prepare("INSERT INTO sources (id, title) VALUES (1, ?)");
  marker.bindAll(generationMark());
  marker.run();
  // ANALYZE runs after COMMIT, outside the transaction.
  db.exec("COMMIT; ANALYZE;");
}

}  // namespace

bool ensureLargeDatabase(const fs::path& path, const LargeDatabaseSize& size) {
  // Returns false when the file is reused and true when it was written.
  if (isComplete(path)) return false;
  // Only a database this generator wrote (or a leftover of an older generation) is replaced;
  // anything else at that path, such as the real database asset, is left alone.
  if (fs::exists(path)) {
    bool ours = false;
    try {
      auto db = sqlite::Connection::openReadOnly(path);
      auto stmt = db.prepare("SELECT title FROM sources WHERE id = 1");
      // rfind with position 0 is a prefix test, so it accepts the mark of any generation of this
      // generator.
      ours = stmt.step() && stmt.getText("title").rfind("nurvel bench database", 0) == 0;
    } catch (const std::exception&) {
    }
    if (!ours) throw std::runtime_error("refusing to replace " + path.string() + ": it is not a benchmark database");
  }
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  fs::path temporary = path;
  temporary += ".tmp";
  // Clears a leftover from an interrupted run so that generate starts on an empty file. The rename
  // afterwards puts only a finished database at the path.
  fs::remove(temporary);
  generate(temporary, size);
  fs::rename(temporary, path);
  return true;
}

// Seed 1234 matches generate, so a rank names the same word as in the generated database. Ranks
// past the common words are generated words.
std::string vocabularyWord(std::size_t rank) { return Vocabulary(1234).word(rank); }

std::string vocalisedText(std::size_t bytes, unsigned seed) {
  Vocabulary vocabulary(seed);
  std::string text;
  while (text.size() < bytes) text += vocabulary.text(50, true) + "\n";
  return text;
}

}  // namespace nurvel::bench
