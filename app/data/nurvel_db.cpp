/*
 * Opens the read-only content database and serves as one facade over it. Most methods forward to
 * the hadith, finder, narrator and dictionary query objects, which share one statement cache.
 * Opening checks the file before SQLite sees it and loads the narrator summaries, the first real
 * read and so where a file that is not a database fails. It then probes the optional build_info
 * and hadith_ranked_lists tables, taking their absence as a full build without ranked lists.
 * openFromAssets installs a working copy first and copies it afresh once if opening reports
 * damage.
 */
#include "data/nurvel_db.h"

#include <sqlite3.h>

#include "core/app_paths.h"
#include "core/asset_bundle.h"

namespace nurvel {

namespace fs = std::filesystem;

// ---- opening ----

NurvelDatabase NurvelDatabase::openAtPath(const fs::path& path) {
  // Looked at before SQLite opens it: a pipe or a device would block the open or read as an
  // empty database, and so would an empty file, which SQLite takes for a new database and
  // which then lacks every table.
  std::error_code ec;
  // This is the error_code overload, so it does not throw. A path whose status cannot be read is
  // neither existing nor regular, both checks pass it by, and openReadOnly meets it.
  const fs::file_status status = fs::status(path, ec);
  if (fs::exists(status) && !fs::is_regular_file(status)) {
    throw sqlite::Error("Error opening the database \"" + path.string() + "\": not a regular file", SQLITE_CANTOPEN);
  }
  // The file counts as empty only when its size was read without error; a failed size read is left
  // to SQLite.
  if (fs::is_regular_file(status) && fs::file_size(path, ec) == 0 && !ec) {
    throw sqlite::Error("Error opening the database \"" + path.string() + "\": file is not a database (it is empty)",
                        SQLITE_NOTADB);
  }
  NurvelDatabase db(sqlite::Connection::openReadOnly(path));
  db.path_ = path;
  try {
    db.summaries_ = NarratorQueries::loadSummaries(db.cache_);
  } catch (const sqlite::Error& e) {
    // SQLite opens files lazily, so a file that is not a database (or lacks the narrators
    // table) is only noticed here; say so in terms of opening.
    throw sqlite::Error("Error opening the database \"" + path.string() + "\": " + e.what(), e.code());
  }
  // Read outside the statement count: it is part of opening, not a query the program asks.
  // Files from before the mark have no build_info table and are full builds.
  try {
    auto edition = db.cache_.connection().prepare("SELECT value FROM build_info WHERE key = 'edition'");
    // sample_ is true only when the row exists and its value is exactly "sample"; a missing row or
    // table means a full edition.
    db.sample_ = edition.step() && edition.getText("value") == "sample";
  } catch (const sqlite::Error&) {
    db.sample_ = false;
  }
  // Whether searches can be served from ranked lists; files without them (older builds, test
  // databases) rank every search.
  try {
    // One row is enough to tell the table exists and holds data; an empty table counts as having
    // no ranked lists.
    db.rankedLists_ = db.cache_.connection().prepare("SELECT 1 FROM hadith_ranked_lists LIMIT 1").step();
  } catch (const sqlite::Error&) {
    db.rankedLists_ = false;
  }
  return db;
}

NurvelDatabase NurvelDatabase::openFromAssets(const AssetBundle& assets, const ProgressCallback& onProgress,
                                              bool replace) {
  return openFromAssets(assets, applicationSupportDirectory(), onProgress, replace);
}

NurvelDatabase NurvelDatabase::openFromAssets(const AssetBundle& assets, const fs::path& supportDirectory,
                                              const ProgressCallback& onProgress, bool replace) {
  AssetInstaller installer(assets, supportDirectory);
  const fs::path workingCopy = installer.prepare(onProgress, replace);
  if (onProgress) onProgress(kOpeningText);
  try {
    return openAtPath(workingCopy);
  } catch (const sqlite::Error& e) {
    // The header looked sound but the pages behind it are not: one fresh copy, then the
    // error stands.
    if (replace || !sqlite::isDamage(e.code())) throw;
  }
  // Copies the asset afresh over the same path and opens once more; an error from this second open
  // is thrown to the caller.
  installer.prepare(onProgress, true);
  if (onProgress) onProgress(kOpeningText);
  return openAtPath(workingCopy);
}

// Registers the check as SQLite's progress handler, run about every 1000 virtual-machine
// instructions; when it returns true, SQLite interrupts the running statement. interruptCheck_
// owns the function on the heap so the pointer handed to SQLite stays valid. An empty check
// unregisters the handler before that pointer is released.
void NurvelDatabase::setInterruptCheck(std::function<bool()> check) {
  if (!cache_.isOpen()) throw std::logic_error("The database is closed");
  sqlite3* handle = cache_.connection().handle();
  if (!check) {
    sqlite3_progress_handler(handle, 0, nullptr, nullptr);
    interruptCheck_.reset();
    return;
  }
  interruptCheck_ = std::make_unique<std::function<bool()>>(std::move(check));
  sqlite3_progress_handler(
      handle, 1000, [](void* data) -> int { return (*static_cast<std::function<bool()>*>(data))() ? 1 : 0; },
      interruptCheck_.get());
}

// Closes the statement cache; afterwards setInterruptCheck throws logic_error.
void NurvelDatabase::dispose() noexcept { cache_.close(); }

// ---- hadiths ----

std::vector<HadithRecord> NurvelDatabase::searchHadiths(const std::string& query,
                                                        std::optional<std::int64_t> collectionId) {
  // The hadith methods forward unchanged to the hadith query object; findHadiths and
  // getHadithParallels go to the finder instead.
  return hadiths().search(query, collectionId);
}

std::vector<HadithRecord> NurvelDatabase::getHadithsByBook(std::int64_t bookId, std::int64_t offset) {
  return hadiths().byBook(bookId, offset);
}

std::optional<HadithRecord> NurvelDatabase::getHadithById(std::int64_t id) { return hadiths().byId(id); }

std::optional<HadithRecord> NurvelDatabase::getAdjacentHadith(std::int64_t id, int step) {
  return hadiths().adjacent(id, step);
}

std::int64_t NurvelDatabase::countHadithsWithWord(const std::string& word) { return hadiths().countWithWord(word); }

std::optional<HadithRecord> NurvelDatabase::getHadithByCollectionAndNumber(std::int64_t collectionId,
                                                                          const std::string& number) {
  return hadiths().byCollectionAndNumber(collectionId, number);
}

std::vector<HadithRecord> NurvelDatabase::getHadithsByIds(const std::vector<std::int64_t>& ids) {
  return hadiths().byIds(ids);
}

std::vector<BookInfo> NurvelDatabase::getBooks(std::int64_t collectionId) { return hadiths().books(collectionId); }

std::vector<CollectionInfo> NurvelDatabase::getCollections() { return hadiths().collections(); }

std::vector<FoundHadith> NurvelDatabase::findHadiths(const std::string& query, std::optional<std::int64_t> collectionId,
                                                     const std::optional<std::string>& gradeClass) {
  return finder().find(query, collectionId, gradeClass);
}

std::vector<HadithGrade> NurvelDatabase::getHadithGrades(std::int64_t hadithId) { return hadiths().grades(hadithId); }

std::optional<HadithComment> NurvelDatabase::getHadithComment(std::int64_t hadithId) {
  return hadiths().comment(hadithId);
}

std::vector<HadithParallel> NurvelDatabase::getHadithParallels(std::int64_t hadithId) {
  return finder().parallels(hadithId);
}

// ---- sources ----

std::vector<SourceCredit> NurvelDatabase::getSourceCredits() {
  // Every source, in id order; NULL optional columns stay absent.
  auto stmt = cache_.prepare("SELECT id, title, edition, repository, licence, used_for FROM sources ORDER BY id ASC");
  std::vector<SourceCredit> out;
  while (stmt.step()) {
    SourceCredit c;
    c.id = stmt.getInt("id");
    c.title = stmt.getText("title");
    c.edition = stmt.getOptionalText("edition");
    c.repository = stmt.getOptionalText("repository");
    c.licence = stmt.getOptionalText("licence");
    c.usedFor = stmt.getOptionalText("used_for");
    out.push_back(std::move(c));
  }
  return out;
}

// ---- narrators ----

std::vector<NarratorRecord> NurvelDatabase::searchNarrators(const std::string& query,
                                                            const std::optional<std::string>& gradeTier) {
  // The narrator methods forward to NarratorQueries, whose search treats an empty tier as no
  // filter.
  return narrators().search(query, gradeTier);
}

std::optional<NarratorRecord> NurvelDatabase::getNarratorById(std::int64_t id) { return narrators().byId(id); }

std::vector<HadithRecord> NurvelDatabase::getNarratorHadiths(std::int64_t narratorId,
                                                             std::optional<std::int64_t> collectionId) {
  return narrators().hadiths(narratorId, collectionId);
}

std::vector<NarratorCollectionCount> NurvelDatabase::getNarratorCollectionCounts(std::int64_t narratorId) {
  return narrators().collectionCounts(narratorId);
}

std::vector<NarratorRelation> NurvelDatabase::getNarratorTeachers(std::int64_t narratorId) {
  return narrators().teachers(narratorId);
}

std::vector<NarratorRelation> NurvelDatabase::getNarratorStudents(std::int64_t narratorId) {
  return narrators().students(narratorId);
}

NarratorReach NurvelDatabase::getNarratorReach(std::int64_t narratorId) { return narrators().reach(narratorId); }

std::optional<DhahabiVerdict> NurvelDatabase::getNarratorDhahabi(std::int64_t narratorId) {
  return narrators().dhahabi(narratorId);
}

std::optional<IsnadTree> NurvelDatabase::getIsnadTree(std::int64_t hadithId) { return narrators().isnadTree(hadithId); }

// ---- lexicons ----

std::vector<DictionaryInfo> NurvelDatabase::getDictionaries() { return dictionary().dictionaries(); }

std::vector<DictionaryLetterCount> NurvelDatabase::getDictionaryLetters(std::optional<std::int64_t> dictionaryId) {
  return dictionary().letters(dictionaryId);
}

std::vector<DictionaryEntry> NurvelDatabase::getDictionaryEntriesByLetter(const std::string& letter,
                                                                          std::optional<std::int64_t> dictionaryId,
                                                                          std::int64_t offset) {
  return dictionary().entriesByLetter(letter, dictionaryId, offset);
}

std::vector<DictionaryEntry> NurvelDatabase::searchDictionary(const std::string& query,
                                                              std::optional<std::int64_t> dictionaryId) {
  return dictionary().search(query, dictionaryId);
}

}  // namespace nurvel
