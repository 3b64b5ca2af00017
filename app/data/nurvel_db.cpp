#include "data/nurvel_db.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/app_paths.h"
#include "core/asset_bundle.h"

namespace nurvel {

namespace fs = std::filesystem;

namespace {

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

}  // namespace

// ---- opening ----

NurvelDatabase NurvelDatabase::openAtPath(const fs::path& path) {
  NurvelDatabase db(sqlite::Connection::openReadOnly(path));
  try {
    db.summaries_ = NarratorQueries::loadSummaries(db.cache_);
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

void NurvelDatabase::dispose() noexcept { cache_.close(); }

// ---- hadiths ----

std::vector<HadithRecord> NurvelDatabase::searchHadiths(const std::string& query,
                                                        std::optional<std::int64_t> collectionId) {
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

// ---- narrators ----

std::vector<NarratorRecord> NurvelDatabase::searchNarrators(const std::string& query,
                                                            const std::optional<std::string>& gradeTier) {
  return narrators().search(query, gradeTier);
}

std::optional<NarratorRecord> NurvelDatabase::getNarratorById(std::int64_t id) { return narrators().byId(id); }

std::vector<HadithRecord> NurvelDatabase::getNarratorHadiths(std::int64_t narratorId,
                                                             std::optional<std::int64_t> collectionId) {
  return narrators().hadiths(narratorId, collectionId);
}

std::vector<NarratorRelation> NurvelDatabase::getNarratorTeachers(std::int64_t narratorId) {
  return narrators().teachers(narratorId);
}

std::vector<NarratorRelation> NurvelDatabase::getNarratorStudents(std::int64_t narratorId) {
  return narrators().students(narratorId);
}

NarratorReach NurvelDatabase::getNarratorReach(std::int64_t narratorId) { return narrators().reach(narratorId); }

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
