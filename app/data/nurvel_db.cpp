#include "data/nurvel_db.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <tuple>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "core/app_paths.h"
#include "core/arabic_norm.h"
#include "core/asset_bundle.h"

namespace nurvel {

namespace fs = std::filesystem;

namespace {

// The 15 columns every hadith query selects, read by name by mapHadithRow.
constexpr const char* kHadithSelect =
    "SELECT h.id AS id, h.collection_id AS collection_id, c.slug AS collection_slug, "
    "c.title_ar AS collection_title_ar, h.book_id AS book_id, b.title_ar AS book_title_ar, "
    "h.hadith_number AS hadith_number, h.hadith_order AS hadith_order, h.sanad_ar AS sanad_ar, "
    "h.matn_ar AS matn_ar, h.has_tashkil AS has_tashkil, h.primary_companion_id AS primary_companion_id, "
    "h.source_citation_ar AS source_citation_ar, h.linked_sahih_hadith_id AS linked_sahih_hadith_id, "
    "h.bab_ar AS bab_ar";

constexpr const char* kHadithJoins =
    " JOIN collections c ON c.id = h.collection_id JOIN books b ON b.id = h.book_id";

constexpr const char* kEntrySelect =
    "SELECT e.id AS id, e.dictionary_id AS dictionary_id, d.slug AS dictionary_slug, "
    "d.title_ar AS dictionary_title_ar, e.letter_ar AS letter_ar, e.headword_ar AS headword_ar, "
    "e.root_ar AS root_ar, e.definition_ar AS definition_ar, e.entry_order AS entry_order";

// SQLite's own default cap on bound parameters; a few distributions raise it, but an IN list
// that long is already far beyond any real bookmark list, so chunking at this size keeps the
// behaviour the same everywhere.
constexpr int kMaxIdsPerStatement = 32766;

bool endsWithStar(const std::string& expression) { return !expression.empty() && expression.back() == '*'; }

NarratorRecord mapNarratorRow(const sqlite::Statement& row) {
  NarratorRecord r;
  r.id = row.getInt("id");
  row.getText("external_id");
  r.nameAr = row.getText("name_ar");
  r.displayNameAr = row.getText("display_name_ar");
  r.shuhraAr = row.getOptionalText("shuhra_ar");
  r.kunyaAr = row.getOptionalText("kunya_ar");
  r.nasabAr = row.getOptionalText("nasab_ar");
  r.laqabAr = row.getOptionalText("laqab_ar");
  r.tabaqaAr = row.getOptionalText("tabaqa_ar");
  row.getOptionalInt("tabaqa_rank");
  r.birthHijri = row.getOptionalText("birth_hijri");
  r.deathHijri = row.getOptionalText("death_hijri");
  row.getOptionalInt("death_hijri_num");
  r.cityAr = row.getOptionalText("city_ar");
  r.gradeAr = row.getOptionalText("grade_ar");
  r.gradeTier = row.getText("grade_tier");
  r.bioAr = row.getOptionalText("bio_ar");
  r.hadithCountTotal = row.getInt("hadith_count_total");
  r.hadithCountBukhari = row.getInt("hadith_count_bukhari");
  r.hadithCountMuslim = row.getInt("hadith_count_muslim");
  r.hadithCountRiyad = row.getInt("hadith_count_riyad");
  return r;
}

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

// Decodes the UTF-8 character at `pos`; `length` receives its byte count. Malformed bytes
// decode as themselves, one byte long, which is never whitespace.
char32_t decodeAt(const std::string& text, std::size_t pos, std::size_t& length) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (length == 1 || pos + length > text.size()) {
    length = 1;
    return lead;
  }
  char32_t cp = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) cp = (cp << 6) | (static_cast<unsigned char>(text[pos + i]) & 0x3F);
  return cp;
}

// Leading and trailing whitespace removed, with the same whitespace set as the text rules, so
// a number pasted with a no-break space around it is still found.
std::string trimWhitespace(const std::string& text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end) {
    std::size_t length = 0;
    if (!isEcmaWhitespace(decodeAt(text, begin, length))) break;
    begin += length;
  }
  while (end > begin) {
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    std::size_t length = 0;
    if (!isEcmaWhitespace(decodeAt(text, start, length)) || start + length != end) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

// Writes the whole file and makes it durable before the caller renames it into place: a
// working copy of 1 MiB or more is opened without further checks, so a copy cut short by a
// crash after the rename would otherwise stay broken for good.
void writeWholeFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("Cannot create \"" + path.string() + "\": " + std::strerror(errno));
  auto fail = [&](const char* what) {
    const int error = errno;
    ::close(fd);
    throw std::runtime_error(std::string("Cannot ") + what + " \"" + path.string() + "\": " + std::strerror(error));
  };
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("write");
    }
    written += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) fail("sync");
  if (::close(fd) != 0) throw std::runtime_error("Cannot write \"" + path.string() + "\": " + std::strerror(errno));
}

// ---- isnad tree JSON ----

std::string nodeWhere(std::int64_t hadithId, std::size_t index) {
  return "isnad tree of hadith " + std::to_string(hadithId) + ": node " + std::to_string(index);
}

std::string edgeWhere(std::int64_t hadithId, std::size_t index) {
  return "isnad tree of hadith " + std::to_string(hadithId) + ": edge " + std::to_string(index);
}

const nlohmann::json* member(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

std::string requiredString(const nlohmann::json& object, const char* key, const std::string& where) {
  const nlohmann::json* value = member(object, key);
  if (value == nullptr) throw IsnadTreeFormatError(where + " has no \"" + key + "\" member");
  if (!value->is_string()) throw IsnadTreeFormatError(where + ": \"" + key + "\" is not a string");
  return value->get<std::string>();
}

std::optional<std::string> optionalString(const nlohmann::json& object, const char* key, const std::string& where) {
  const nlohmann::json* value = member(object, key);
  if (value == nullptr) return std::nullopt;
  if (!value->is_string()) throw IsnadTreeFormatError(where + ": \"" + key + "\" is not a string");
  return value->get<std::string>();
}

double requiredNumber(const nlohmann::json& object, const char* key, const std::string& where) {
  const nlohmann::json* value = member(object, key);
  if (value == nullptr) throw IsnadTreeFormatError(where + " has no \"" + key + "\" member");
  if (!value->is_number()) throw IsnadTreeFormatError(where + ": \"" + key + "\" is not a number");
  return value->get<double>();
}

// Integral members may be stored as 12 or 12.0 (or 17.9, which means 17): truncate toward
// zero. Values beyond the 64-bit range cannot be narrator ids or levels.
std::int64_t truncateToInt(const nlohmann::json& value, const std::string& where, const char* key) {
  if (value.is_number_integer()) {
    if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
      throw IsnadTreeFormatError(where + ": \"" + key + "\" is out of range");
    }
    return value.get<std::int64_t>();
  }
  const double d = std::trunc(value.get<double>());
  if (!std::isfinite(d) || d < -9.2e18 || d > 9.2e18) {
    throw IsnadTreeFormatError(where + ": \"" + key + "\" is out of range");
  }
  return static_cast<std::int64_t>(d);
}

}  // namespace

// ---- opening ----

NurvelDatabase NurvelDatabase::openAtPath(const fs::path& path) {
  NurvelDatabase db(sqlite::Connection::openReadOnly(path));
  try {
    auto stmt = db.prepare("SELECT id, display_name_ar, tabaqa_ar, death_hijri, grade_tier FROM narrators", false);
    while (stmt.step()) {
      NarratorSummary summary;
      summary.displayNameAr = stmt.getText("display_name_ar");
      summary.tabaqaAr = stmt.getOptionalText("tabaqa_ar");
      summary.deathHijri = stmt.getOptionalText("death_hijri");
      summary.gradeTier = stmt.getText("grade_tier");
      db.summaries_.insert_or_assign(stmt.getInt("id"), std::move(summary));
    }
  } catch (const sqlite::Error& e) {
    // SQLite opens files lazily, so a file that is not a database (or lacks the narrators
    // table) is only noticed here; say so in terms of opening.
    throw sqlite::Error("Error opening the database \"" + path.string() + "\": " + e.what(), e.code());
  }
  return db;
}

NurvelDatabase NurvelDatabase::openFromAssets(const AssetBundle& assets, const ProgressCallback& onProgress) {
  return openFromAssets(assets, applicationSupportDirectory(), onProgress);
}

NurvelDatabase NurvelDatabase::openFromAssets(const AssetBundle& assets, const fs::path& supportDirectory,
                                              const ProgressCallback& onProgress) {
  auto progress = [&](const char* text) {
    if (onProgress) onProgress(text);
  };
  fs::create_directories(supportDirectory);
  const fs::path obsolete = supportDirectory / kObsoleteCopyName;
  if (fs::exists(obsolete)) fs::remove(obsolete);

  const fs::path workingCopy = supportDirectory / kWorkingCopyName;
  std::error_code sizeError;
  const bool present = fs::exists(workingCopy);
  const std::uintmax_t size = present ? fs::file_size(workingCopy, sizeError) : 0;
  if (!present || sizeError || size < kMinWorkingCopyBytes) {
    progress(kPreparingText);
    const std::vector<std::uint8_t> bytes = assets.readBytes(kAssetKey);
    fs::path temporary = workingCopy;
    temporary += ".tmp";
    writeWholeFile(temporary, bytes);
    if (fs::exists(workingCopy)) fs::remove(workingCopy);
    fs::rename(temporary, workingCopy);
  }
  progress(kOpeningText);
  return openAtPath(workingCopy);
}

void NurvelDatabase::dispose() noexcept {
  statements_.clear();
  connection_.close();
}

sqlite::Statement NurvelDatabase::prepare(std::string_view sql, bool reuse) {
  if (!connection_.isOpen()) throw std::logic_error("The database is closed");
  // Preparing costs as much as running a small search; every query text is prepared once.
  auto it = reuse ? statements_.find(std::string(sql)) : statements_.end();
  if (reuse && it == statements_.end()) it = statements_.emplace(std::string(sql), connection_.prepare(sql)).first;
  ++statementsRun_;
  if (it == statements_.end() || it->second.isBusy()) {
    // One-off texts (IN lists of any length), or the same text still being read further up.
    auto fresh = connection_.prepare(sql);
    return fresh;
  }
  return it->second.borrow();
}

// ---- hadiths ----

HadithRecord NurvelDatabase::mapHadithRow(const sqlite::Statement& row) const {
  HadithRecord r;
  r.primaryCompanionId = row.getOptionalInt("primary_companion_id");
  if (r.primaryCompanionId) {
    auto it = summaries_.find(*r.primaryCompanionId);
    if (it != summaries_.end()) r.primaryCompanionNameAr = it->second.displayNameAr;
  }
  r.id = row.getInt("id");
  r.collectionId = row.getInt("collection_id");
  r.collectionSlug = row.getText("collection_slug");
  r.collectionTitleAr = row.getText("collection_title_ar");
  row.getInt("book_id");
  r.bookTitleAr = row.getText("book_title_ar");
  r.hadithNumber = row.getText("hadith_number");
  row.getInt("hadith_order");
  r.sanadAr = row.getText("sanad_ar");
  r.matnAr = row.getText("matn_ar");
  row.getInt("has_tashkil");
  r.sourceCitationAr = row.getOptionalText("source_citation_ar");
  r.linkedSahihHadithId = row.getOptionalInt("linked_sahih_hadith_id");
  r.babAr = row.getOptionalText("bab_ar");
  if (row.hasColumn("narrator_role")) row.getOptionalText("narrator_role");
  return r;
}

std::vector<HadithRecord> NurvelDatabase::executeHadithFts(const std::string& expression,
                                                           std::optional<std::int64_t> collectionId) {
  // Without a collection filter the 60 best matches are ranked inside the full-text index
  // first and only those are joined with their hadith, collection and book rows. Joining every
  // match before ranking (the plain form below) reads the whole row of each of thousands of
  // matches for a frequent word and costs two to four times as much. The outer joins show
  // whether a ranked match lacks one of its rows; the plain form never returns such a match, so
  // in that case (a damaged database only) the plain form is run to give exactly its result.
  if (!collectionId) {
    auto ranked = prepare(std::string(kHadithSelect) +
                          ", (h.id IS NOT NULL AND c.id IS NOT NULL AND b.id IS NOT NULL) AS joined_complete"
                          " FROM (SELECT rowid AS rid, bm25(hadiths_fts, 10.0, 1.0) AS score FROM hadiths_fts"
                          " WHERE hadiths_fts MATCH ? ORDER BY score LIMIT ?) r"
                          " LEFT JOIN hadiths h ON h.id = r.rid LEFT JOIN collections c ON c.id = h.collection_id"
                          " LEFT JOIN books b ON b.id = h.book_id ORDER BY r.score");
    ranked.bindAll(expression, kHadithSearchLimit);
    std::vector<HadithRecord> out;
    bool complete = true;
    while (ranked.step()) {
      if (ranked.getInt("joined_complete") == 0) {
        complete = false;
        break;
      }
      out.push_back(mapHadithRow(ranked));
    }
    if (complete) return out;
  }
  std::string sql = std::string(kHadithSelect) + " FROM hadiths_fts f JOIN hadiths h ON h.id = f.rowid" + kHadithJoins +
                    " WHERE hadiths_fts MATCH ?";
  if (collectionId) sql += " AND h.collection_id = ?";
  sql += " ORDER BY bm25(hadiths_fts, 10.0, 1.0) LIMIT ?";
  auto stmt = prepare(sql);
  if (collectionId) {
    stmt.bindAll(expression, *collectionId, kHadithSearchLimit);
  } else {
    stmt.bindAll(expression, kHadithSearchLimit);
  }
  std::vector<HadithRecord> out;
  while (stmt.step()) out.push_back(mapHadithRow(stmt));
  return out;
}

std::vector<HadithRecord> NurvelDatabase::searchHadiths(const std::string& query,
                                                        std::optional<std::int64_t> collectionId) {
  const std::string first = buildSafeFtsQuery(query, true);
  if (first.empty()) return {};
  auto rows = executeHadithFts(first, collectionId);
  if (rows.empty() && endsWithStar(first)) {
    const std::string exact = buildSafeFtsQuery(query, false);
    if (!exact.empty()) rows = executeHadithFts(exact, collectionId);
  }
  return rows;
}

std::vector<HadithRecord> NurvelDatabase::getHadithsByBook(std::int64_t bookId, std::int64_t offset) {
  auto stmt = prepare(std::string(kHadithSelect) + " FROM hadiths h" + kHadithJoins +
                      " WHERE h.book_id = ? ORDER BY h.hadith_order ASC LIMIT ? OFFSET ?");
  stmt.bindAll(bookId, kBookPageSize, offset);
  std::vector<HadithRecord> out;
  while (stmt.step()) out.push_back(mapHadithRow(stmt));
  return out;
}

std::optional<HadithRecord> NurvelDatabase::getHadithById(std::int64_t id) {
  auto stmt = prepare(std::string(kHadithSelect) + " FROM hadiths h" + kHadithJoins + " WHERE h.id = ? LIMIT 1");
  stmt.bindAll(id);
  if (!stmt.step()) return std::nullopt;
  return mapHadithRow(stmt);
}

std::optional<HadithRecord> NurvelDatabase::getAdjacentHadith(std::int64_t id, int step) {
  if (step == 0) return getHadithById(id);
  // Reading order runs across the books of a collection, so the neighbour of a book's last
  // hadith is the first one of the next book.
  const bool forward = step > 0;
  auto stmt = prepare(std::string(kHadithSelect) + " FROM hadiths h" + kHadithJoins +
                      " JOIN hadiths cur ON cur.id = ? WHERE h.collection_id = cur.collection_id AND h.hadith_order " +
                      (forward ? "> cur.hadith_order ORDER BY h.hadith_order ASC" : "< cur.hadith_order ORDER BY h.hadith_order DESC") +
                      " LIMIT 1");
  stmt.bindAll(id);
  if (!stmt.step()) return std::nullopt;
  return mapHadithRow(stmt);
}

std::int64_t NurvelDatabase::countHadithsWithWord(const std::string& word) {
  const std::string folded = normalizeArabic(word);
  // One word only, quoted: FTS5 syntax in the text can never reach the statement.
  if (folded.empty() || folded.find(' ') != std::string::npos) return 0;
  auto stmt = prepare("SELECT count(*) AS n FROM hadiths_fts WHERE hadiths_fts MATCH ?");
  stmt.bindAll("matn : \"" + folded + "\"");
  return stmt.step() ? stmt.getInt("n") : 0;
}

std::optional<HadithRecord> NurvelDatabase::getHadithByCollectionAndNumber(std::int64_t collectionId,
                                                                          const std::string& number) {
  const std::string trimmed = trimWhitespace(number);
  if (trimmed.empty()) return std::nullopt;
  auto stmt = prepare(std::string(kHadithSelect) + " FROM hadiths h" + kHadithJoins +
                      " WHERE h.collection_id = ? AND h.hadith_number = ? LIMIT 1");
  stmt.bindAll(collectionId, trimmed);
  if (!stmt.step()) return std::nullopt;
  return mapHadithRow(stmt);
}

std::vector<HadithRecord> NurvelDatabase::getHadithsByIds(const std::vector<std::int64_t>& ids) {
  if (ids.empty()) return {};
  const std::size_t chunk = static_cast<std::size_t>(std::min(connection_.isOpen() ? connection_.maxBoundParameters()
                                                                                     : kMaxIdsPerStatement,
                                                              kMaxIdsPerStatement));
  // A repeated id matches its row once anyway; dropping repeats only keeps the IN lists short.
  std::vector<std::int64_t> unique;
  unique.reserve(ids.size());
  std::unordered_set<std::int64_t> seen;
  for (std::int64_t id : ids) {
    if (seen.insert(id).second) unique.push_back(id);
  }
  struct Keyed {
    std::int64_t collectionId;
    std::int64_t order;
    HadithRecord record;
  };
  std::vector<Keyed> rows;
  for (std::size_t start = 0; start < unique.size(); start += chunk) {
    const std::size_t count = std::min(chunk, unique.size() - start);
    std::string placeholders;
    placeholders.reserve(count * 2);
    for (std::size_t i = 0; i < count; ++i) placeholders += i == 0 ? "?" : ",?";
    auto stmt = prepare(std::string(kHadithSelect) + " FROM hadiths h" + kHadithJoins + " WHERE h.id IN (" +
                            placeholders + ") ORDER BY h.collection_id, h.hadith_order",
                        false);
    for (std::size_t i = 0; i < count; ++i) stmt.bind(static_cast<int>(i + 1), unique[start + i]);
    while (stmt.step()) {
      HadithRecord record = mapHadithRow(stmt);
      rows.push_back({record.collectionId, stmt.getInt("hadith_order"), std::move(record)});
    }
  }
  // Lists longer than one statement can take are read in pieces; merging them on the same keys
  // gives the order one statement would have given.
  if (unique.size() > chunk) {
    std::stable_sort(rows.begin(), rows.end(), [](const Keyed& a, const Keyed& b) {
      return std::tie(a.collectionId, a.order) < std::tie(b.collectionId, b.order);
    });
  }
  std::vector<HadithRecord> out;
  out.reserve(rows.size());
  for (auto& row : rows) out.push_back(std::move(row.record));
  return out;
}

std::vector<BookInfo> NurvelDatabase::getBooks(std::int64_t collectionId) {
  auto stmt = prepare(
      "SELECT id, collection_id, book_number, title_ar, hadith_count, first_hadith_number, last_hadith_number "
      "FROM books WHERE collection_id = ? ORDER BY book_number ASC");
  stmt.bindAll(collectionId);
  std::vector<BookInfo> out;
  while (stmt.step()) {
    BookInfo b;
    b.id = stmt.getInt("id");
    stmt.getInt("collection_id");
    b.bookNumber = stmt.getInt("book_number");
    b.titleAr = stmt.getText("title_ar");
    b.hadithCount = stmt.getInt("hadith_count");
    b.firstHadithNumber = stmt.getOptionalText("first_hadith_number");
    b.lastHadithNumber = stmt.getOptionalText("last_hadith_number");
    out.push_back(std::move(b));
  }
  return out;
}

std::vector<CollectionInfo> NurvelDatabase::getCollections() {
  auto stmt = prepare("SELECT * FROM collections ORDER BY id ASC");
  std::vector<CollectionInfo> out;
  while (stmt.step()) {
    CollectionInfo c;
    c.id = stmt.getInt("id");
    stmt.getText("slug");
    c.titleAr = stmt.getText("title_ar");
    c.authorAr = stmt.getText("author_ar");
    c.authorDeathHijri = stmt.getOptionalInt("author_death_hijri");
    c.hasFullIsnad = stmt.getInt("has_full_isnad") == 1;
    c.hadithCount = stmt.getInt("hadith_count");
    c.bookCount = stmt.getInt("book_count");
    out.push_back(std::move(c));
  }
  return out;
}

// ---- narrators ----

std::vector<NarratorRecord> NurvelDatabase::executeNarratorFts(const std::string& expression,
                                                               const std::optional<std::string>& gradeTier) {
  std::string sql = "SELECT n.* FROM narrators_fts f JOIN narrators n ON n.id = f.rowid WHERE narrators_fts MATCH ?";
  if (gradeTier) sql += " AND n.grade_tier = ?";
  sql += " ORDER BY n.hadith_count_total DESC LIMIT ?";
  auto stmt = prepare(sql);
  if (gradeTier) {
    stmt.bindAll(expression, *gradeTier, kNarratorListLimit);
  } else {
    stmt.bindAll(expression, kNarratorListLimit);
  }
  std::vector<NarratorRecord> out;
  while (stmt.step()) out.push_back(mapNarratorRow(stmt));
  return out;
}

std::vector<NarratorRecord> NurvelDatabase::searchNarrators(const std::string& query,
                                                            const std::optional<std::string>& gradeTier) {
  const std::optional<std::string> tier = gradeTier && !gradeTier->empty() ? gradeTier : std::nullopt;
  const std::string first = buildSafeFtsQuery(query, true);
  if (!first.empty()) {
    auto rows = executeNarratorFts(first, tier);
    if (rows.empty() && endsWithStar(first)) {
      const std::string exact = buildSafeFtsQuery(query, false);
      if (!exact.empty()) rows = executeNarratorFts(exact, tier);
    }
    return rows;
  }
  std::string sql = "SELECT * FROM narrators";
  if (tier) sql += " WHERE grade_tier = ?";
  sql += " ORDER BY hadith_count_total DESC, id ASC LIMIT ?";
  auto stmt = prepare(sql);
  if (tier) {
    stmt.bindAll(*tier, kNarratorListLimit);
  } else {
    stmt.bindAll(kNarratorListLimit);
  }
  std::vector<NarratorRecord> out;
  while (stmt.step()) out.push_back(mapNarratorRow(stmt));
  return out;
}

std::optional<NarratorRecord> NurvelDatabase::getNarratorById(std::int64_t id) {
  auto stmt = prepare("SELECT * FROM narrators WHERE id = ? LIMIT 1");
  stmt.bindAll(id);
  if (!stmt.step()) return std::nullopt;
  return mapNarratorRow(stmt);
}

std::vector<HadithRecord> NurvelDatabase::getNarratorHadiths(std::int64_t narratorId,
                                                             std::optional<std::int64_t> collectionId) {
  std::string sql = std::string(kHadithSelect) +
                    ", nh.role AS narrator_role FROM narrator_hadiths nh JOIN hadiths h ON h.id = nh.hadith_id" +
                    kHadithJoins + " WHERE nh.narrator_id = ?";
  if (collectionId) {
    sql += " AND nh.collection_id = ? ORDER BY h.hadith_order ASC";
  } else {
    sql += " ORDER BY nh.collection_id ASC, h.hadith_order ASC";
  }
  sql += " LIMIT ? OFFSET ?";
  auto stmt = prepare(sql);
  constexpr std::int64_t kOffset = 0;
  if (collectionId) {
    stmt.bindAll(narratorId, *collectionId, kNarratorHadithLimit, kOffset);
  } else {
    stmt.bindAll(narratorId, kNarratorHadithLimit, kOffset);
  }
  std::vector<HadithRecord> out;
  while (stmt.step()) out.push_back(mapHadithRow(stmt));
  return out;
}

std::vector<NarratorRelation> NurvelDatabase::relations(std::string_view sql, std::int64_t narratorId) {
  auto stmt = prepare(sql);
  stmt.bindAll(narratorId, kRelationLimit);
  std::vector<NarratorRelation> out;
  while (stmt.step()) {
    NarratorRelation r;
    r.id = stmt.getInt("id");
    r.displayNameAr = stmt.getText("display_name_ar");
    stmt.getText("grade_tier");
    stmt.getOptionalText("death_hijri");
    r.occurrenceCount = stmt.getInt("occurrence_count");
    out.push_back(std::move(r));
  }
  return out;
}

std::vector<NarratorRelation> NurvelDatabase::getNarratorTeachers(std::int64_t narratorId) {
  return relations(
      "SELECT n.id AS id, n.display_name_ar AS display_name_ar, n.grade_tier AS grade_tier, "
      "n.death_hijri AS death_hijri, e.occurrence_count AS occurrence_count "
      "FROM isnad_edges e JOIN narrators n ON n.id = e.teacher_id WHERE e.student_id = ? "
      "ORDER BY e.occurrence_count DESC, n.hadith_count_total DESC LIMIT ?",
      narratorId);
}

std::vector<NarratorRelation> NurvelDatabase::getNarratorStudents(std::int64_t narratorId) {
  return relations(
      "SELECT n.id AS id, n.display_name_ar AS display_name_ar, n.grade_tier AS grade_tier, "
      "n.death_hijri AS death_hijri, e.occurrence_count AS occurrence_count "
      "FROM isnad_edges e JOIN narrators n ON n.id = e.student_id WHERE e.teacher_id = ? "
      "ORDER BY e.occurrence_count DESC, n.hadith_count_total DESC LIMIT ?",
      narratorId);
}

NarratorReach NurvelDatabase::getNarratorReach(std::int64_t narratorId) {
  auto stmt = prepare(
      "SELECT COUNT(*) AS students, COALESCE(SUM(occurrence_count), 0) AS chains FROM isnad_edges WHERE teacher_id = ?");
  stmt.bindAll(narratorId);
  NarratorReach reach;
  if (stmt.step()) {
    reach.studentCount = stmt.getInt("students");
    reach.chainCount = stmt.getInt("chains");
  }
  return reach;
}

std::optional<IsnadTree> NurvelDatabase::getIsnadTree(std::int64_t hadithId) {
  auto stmt = prepare(
      "SELECT hadith_id, node_count, chain_count, max_depth, tree_json FROM hadith_isnad_trees "
      "WHERE hadith_id = ? LIMIT 1");
  stmt.bindAll(hadithId);
  if (!stmt.step()) return std::nullopt;

  const std::string text = stmt.getText("tree_json");
  const std::string where = "isnad tree of hadith " + std::to_string(hadithId);
  nlohmann::json root;
  try {
    root = nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& e) {
    throw IsnadTreeFormatError(where + " is not valid JSON: " + e.what());
  }
  if (!root.is_object()) throw IsnadTreeFormatError(where + " is not a JSON object");

  IsnadTree tree;
  if (const nlohmann::json* nodes = member(root, "nodes")) {
    if (!nodes->is_array()) throw IsnadTreeFormatError(where + ": \"nodes\" is not an array");
    tree.nodes.reserve(nodes->size());
    std::size_t index = 0;
    for (const auto& object : *nodes) {
      const std::string at = nodeWhere(hadithId, index++);
      if (!object.is_object()) throw IsnadTreeFormatError(at + " is not an object");
      IsnadTreeNode node;
      const NarratorSummary* narrator = nullptr;
      if (const nlohmann::json* nid = member(object, "nid")) {
        if (!nid->is_number()) throw IsnadTreeFormatError(at + ": \"nid\" is not a number");
        node.nid = truncateToInt(*nid, at, "nid");
        auto it = summaries_.find(*node.nid);
        if (it != summaries_.end()) narrator = &it->second;
      }
      node.id = requiredString(object, "id", at);
      // A known narrator's cached name and tier replace what the tree stores; "lbl" and "t"
      // are not even read then, so stale values in the tree cannot break it.
      node.lbl = narrator != nullptr ? narrator->displayNameAr : optionalString(object, "lbl", at).value_or("");
      node.t = narrator != nullptr ? narrator->gradeTier : optionalString(object, "t", at).value_or("unknown");
      const nlohmann::json* level = member(object, "l");
      if (level == nullptr) throw IsnadTreeFormatError(at + " has no \"l\" member");
      if (!level->is_number()) throw IsnadTreeFormatError(at + ": \"l\" is not a number");
      node.l = truncateToInt(*level, at, "l");
      node.x = requiredNumber(object, "x", at);
      node.y = requiredNumber(object, "y", at);
      tree.nodes.push_back(std::move(node));
    }
  }
  if (const nlohmann::json* edges = member(root, "edges")) {
    if (!edges->is_array()) throw IsnadTreeFormatError(where + ": \"edges\" is not an array");
    tree.edges.reserve(edges->size());
    std::size_t index = 0;
    for (const auto& object : *edges) {
      const std::string at = edgeWhere(hadithId, index++);
      if (!object.is_object()) throw IsnadTreeFormatError(at + " is not an object");
      IsnadTreeEdge edge;
      edge.f = requiredString(object, "f", at);
      edge.t = requiredString(object, "t", at);
      edge.r = optionalString(object, "r", at).value_or("");
      tree.edges.push_back(std::move(edge));
    }
  }
  tree.hadithId = stmt.getInt("hadith_id");
  tree.nodeCount = stmt.getInt("node_count");
  tree.chainCount = stmt.getInt("chain_count");
  tree.maxDepth = stmt.getInt("max_depth");
  return tree;
}

// ---- lexicons ----

std::vector<DictionaryInfo> NurvelDatabase::getDictionaries() {
  auto stmt = prepare("SELECT * FROM dictionaries ORDER BY id");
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

const std::vector<std::string>& canonicalDictionaryLetters() {
  static const std::vector<std::string> letters = {"أ", "ب", "ت", "ث", "ج", "ح", "خ", "د", "ذ", "ر",
                                                   "ز", "س", "ش", "ص", "ض", "ط", "ظ", "ع", "غ", "ف",
                                                   "ق", "ك", "ل", "م", "ن", "ه", "و", "ي"};
  return letters;
}

std::vector<DictionaryLetterCount> NurvelDatabase::getDictionaryLetters(std::optional<std::int64_t> dictionaryId) {
  std::string sql = "SELECT letter_ar, COUNT(*) AS cnt FROM dictionary_entries";
  if (dictionaryId) sql += " WHERE dictionary_id = ?";
  sql += " GROUP BY letter_ar";
  auto stmt = prepare(sql);
  if (dictionaryId) stmt.bindAll(*dictionaryId);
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

std::vector<DictionaryEntry> NurvelDatabase::getDictionaryEntriesByLetter(const std::string& letter,
                                                                          std::optional<std::int64_t> dictionaryId,
                                                                          std::int64_t offset) {
  std::string sql = std::string(kEntrySelect) +
                    " FROM dictionary_entries e JOIN dictionaries d ON d.id = e.dictionary_id WHERE e.letter_ar = ?";
  if (dictionaryId) {
    sql += " AND e.dictionary_id = ? ORDER BY e.entry_order LIMIT ? OFFSET ?";
  } else {
    sql += " ORDER BY e.dictionary_id, e.entry_order LIMIT ? OFFSET ?";
  }
  auto stmt = prepare(sql);
  if (dictionaryId) {
    stmt.bindAll(letter, *dictionaryId, kDictionaryPageSize, offset);
  } else {
    stmt.bindAll(letter, kDictionaryPageSize, offset);
  }
  std::vector<DictionaryEntry> out;
  while (stmt.step()) out.push_back(mapDictionaryEntryRow(stmt));
  return out;
}

void NurvelDatabase::executeDictionaryFts(const std::string& expression, std::optional<std::int64_t> dictionaryId,
                                          std::vector<DictionaryEntry>& into,
                                          std::unordered_map<std::int64_t, bool>& seen) {
  std::string sql = std::string(kEntrySelect) +
                    " FROM dictionary_fts f JOIN dictionary_entries e ON e.id = f.rowid "
                    "JOIN dictionaries d ON d.id = e.dictionary_id WHERE dictionary_fts MATCH ?";
  if (dictionaryId) sql += " AND e.dictionary_id = ?";
  sql += " ORDER BY bm25(dictionary_fts, 15.0, 12.0, 1.0) LIMIT ?";
  auto stmt = prepare(sql);
  if (dictionaryId) {
    stmt.bindAll(expression, *dictionaryId, kDictionarySearchLimit);
  } else {
    stmt.bindAll(expression, kDictionarySearchLimit);
  }
  // Map the whole result before merging, so a bad row fails the search without a partial list.
  std::vector<DictionaryEntry> rows;
  while (stmt.step()) rows.push_back(mapDictionaryEntryRow(stmt));
  for (auto& entry : rows) {
    if (seen.emplace(entry.id, true).second) into.push_back(std::move(entry));
  }
}

std::vector<DictionaryEntry> NurvelDatabase::searchDictionary(const std::string& query,
                                                              std::optional<std::int64_t> dictionaryId) {
  const std::string first = buildSafeFtsQuery(query, true);
  if (first.empty()) return {};
  std::vector<DictionaryEntry> result;
  std::unordered_map<std::int64_t, bool> seen;
  executeDictionaryFts(first, dictionaryId, result, seen);
  if (result.empty() && endsWithStar(first)) {
    const std::string exact = buildSafeFtsQuery(query, false);
    if (!exact.empty()) executeDictionaryFts(exact, dictionaryId, result, seen);
  }
  if (result.size() < kPrefixFallbackThreshold) {
    if (auto stripped = stripLightArabicPrefixes(query)) {
      const std::string fallback = buildSafeFtsQuery(*stripped, true);
      if (!fallback.empty() && fallback != first) executeDictionaryFts(fallback, dictionaryId, result, seen);
    }
  }
  if (result.size() > static_cast<std::size_t>(kDictionarySearchLimit)) result.resize(kDictionarySearchLimit);
  return result;
}

std::optional<std::string> stripLightArabicPrefixes(const std::string& text) {
  static const std::vector<std::string> articles = {"بال", "وال", "فال", "كال", "لل", "ال"};
  static const std::vector<std::string> letters = {"و", "ف", "ب", "ل", "ي", "ت"};
  const std::string normalized = normalizeArabic(text);
  if (normalized.empty()) return std::nullopt;
  bool changed = false;
  std::string out;
  for (const std::string& word : splitNormalizedTokens(normalized)) {
    std::string result = word;
    const std::size_t length = utf16Length(word);
    bool removed = false;
    for (const std::string& article : articles) {
      if (word.rfind(article, 0) == 0 && length - utf16Length(article) >= 2) {
        result = word.substr(article.size());
        removed = true;
        break;
      }
    }
    if (!removed && length >= 4) {
      for (const std::string& letter : letters) {
        if (word.rfind(letter, 0) == 0) {
          result = word.substr(letter.size());
          removed = true;
          break;
        }
      }
    }
    changed = changed || removed;
    if (!out.empty()) out += ' ';
    out += result;
  }
  if (!changed) return std::nullopt;
  return out;
}

}  // namespace nurvel
