#include "data/asset_installer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include <sqlite3.h>

#include "core/asset_bundle.h"

namespace nurvel {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kHeaderSize = 100;
constexpr std::size_t kUserVersionOffset = 60;
constexpr char kSqliteMagic[] = "SQLite format 3";  // 16 bytes with its terminating zero
// Large enough that the system calls cost nothing next to the disk, small enough that the
// progress figure moves smoothly (an 86 MB asset reports about every percent).
constexpr std::size_t kCopyChunk = 1 << 20;

std::string systemError(const std::string& what, const fs::path& path, int error) {
  return what + " \"" + path.string() + "\": " + std::strerror(error);
}

// A file descriptor closed on every path out.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now and reports the close's own error (a delayed write error shows here).
  int close() {
    const int result = fd_ >= 0 ? ::close(fd_) : 0;
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

// The first kHeaderSize bytes of a file, or absent when it is shorter or unreadable.
std::optional<std::array<unsigned char, kHeaderSize>> readHeader(const fs::path& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return std::nullopt;
  std::array<unsigned char, kHeaderSize> header{};
  std::size_t got = 0;
  while (got < header.size()) {
    const ssize_t n = ::pread(fd.get(), header.data() + got, header.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    got += static_cast<std::size_t>(n);
  }
  return header;
}

bool writeAll(int fd, const unsigned char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Holds an exclusive advisory lock on the lock file for as long as it lives. The lock file is
// opened without following a link and never truncated, so a planted link cannot make it write
// anywhere.
class DirectoryLock {
 public:
  explicit DirectoryLock(const fs::path& path)
      : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644)) {
    if (!fd_.valid()) {
      throw AssetInstallError(systemError("Cannot create the lock file", path, errno));
    }
    while (::flock(fd_.get(), LOCK_EX) != 0) {
      if (errno != EINTR) throw AssetInstallError(systemError("Cannot lock", path, errno));
    }
  }
  // Whether the lock file could not be made because nothing may be written in the directory.
  static bool refusedAsReadOnly(int error) { return error == EROFS || error == EACCES || error == EPERM; }
  // The lock, or nothing when the directory is read-only (its error goes into `error`).
  static std::optional<DirectoryLock> unlessReadOnly(const fs::path& path, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0 && refusedAsReadOnly(errno)) {
      error = systemError("Cannot create the lock file", path, errno);
      return std::nullopt;
    }
    if (fd >= 0) ::close(fd);
    return std::optional<DirectoryLock>(std::in_place, path);
  }

 private:
  Fd fd_;
};

// A new file of a random name starting with `prefix`, created exclusively: O_EXCL with
// O_CREAT fails on any existing name, a link included, so nothing is ever written through one.
std::pair<Fd, fs::path> createExclusive(const fs::path& directory, const std::string& prefix) {
  std::random_device seed;
  std::mt19937_64 random(seed() ^ (static_cast<std::uint64_t>(::getpid()) << 32));
  static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = prefix + ".";
    for (int i = 0; i < 8; ++i) name += kAlphabet[random() % (sizeof(kAlphabet) - 1)];
    const fs::path path = directory / name;
    Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (fd.valid()) return {std::move(fd), path};
    if (errno != EEXIST) throw AssetInstallError(systemError("Cannot create", path, errno));
  }
  throw AssetInstallError("Cannot create a temporary file in \"" + directory.string() + "\"");
}

void syncDirectory(const fs::path& directory) {
  Fd fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid() || ::fsync(fd.get()) != 0) {
    throw AssetInstallError(systemError("Cannot sync the directory", directory, errno));
  }
}

// Streams `size` bytes from `in` to `out` inside the kernel where it can: copy_file_range
// (reflinks or server-side copies on file systems that have them), then sendfile, then a
// fixed buffer. Calls `advanced` with the bytes copied so far after each chunk.
void streamCopy(int in, int out, std::uint64_t size, const fs::path& target,
                const std::function<void(std::uint64_t)>& advanced) {
  enum class Way { copyRange, sendFile, buffer } way = Way::copyRange;
  std::vector<unsigned char> buffer;
  std::uint64_t done = 0;
  while (done < size) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kCopyChunk, size - done));
    ssize_t n = -1;
    if (way == Way::copyRange) {
      n = ::copy_file_range(in, nullptr, out, nullptr, want, 0);
      if (n < 0 && (errno == ENOSYS || errno == EXDEV || errno == EINVAL || errno == EOPNOTSUPP ||
                    errno == EPERM)) {
        way = Way::sendFile;
        continue;
      }
    } else if (way == Way::sendFile) {
      n = ::sendfile(out, in, nullptr, want);
      if (n < 0 && (errno == ENOSYS || errno == EINVAL)) {
        way = Way::buffer;
        continue;
      }
    } else {
      if (buffer.empty()) buffer.resize(kCopyChunk);
      n = ::read(in, buffer.data(), want);
      if (n > 0 && !writeAll(out, buffer.data(), static_cast<std::size_t>(n))) {
        throw AssetInstallError(systemError("Cannot write", target, errno));
      }
    }
    if (n < 0) {
      if (errno == EINTR) continue;
      throw AssetInstallError(systemError("Cannot write", target, errno));
    }
    if (n == 0) throw AssetInstallError("The database asset ended early while copying to \"" + target.string() + "\"");
    done += static_cast<std::uint64_t>(n);
    advanced(done);
  }
}

// Whether SQLite can open the file and read its schema. This notices a file cut inside its
// first pages or overwritten there; damage deeper in is caught by a run (markDamaged).
std::optional<std::string> sqliteOpenProblem(const fs::path& path) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  std::optional<std::string> problem;
  if (rc == SQLITE_OK) {
    rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
  }
  if (rc != SQLITE_OK) problem = std::string("SQLite cannot read it: ") + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
  sqlite3_close_v2(db);
  return problem;
}

std::optional<std::uint32_t> versionFromHeader(const std::array<unsigned char, kHeaderSize>& header) {
  if (std::memcmp(header.data(), kSqliteMagic, sizeof(kSqliteMagic)) != 0) return std::nullopt;
  const unsigned char* v = header.data() + kUserVersionOffset;
  return (std::uint32_t{v[0]} << 24) | (std::uint32_t{v[1]} << 16) | (std::uint32_t{v[2]} << 8) | v[3];
}

}  // namespace

std::optional<std::uint32_t> readContentVersion(const fs::path& database) {
  auto header = readHeader(database);
  if (!header) return std::nullopt;
  return versionFromHeader(*header);
}

std::uint32_t computeContentVersion(const fs::path& database) {
  Fd fd(::open(database.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) throw std::runtime_error(systemError("Cannot read", database, errno));
  // FNV-1a over the bytes after the header: the header holds the version itself and counters
  // SQLite bumps on every write.
  std::uint64_t hash = 1469598103934665603ull;
  std::vector<unsigned char> buffer(kCopyChunk);
  off_t offset = kHeaderSize;
  for (;;) {
    const ssize_t n = ::pread(fd.get(), buffer.data(), buffer.size(), offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw std::runtime_error(systemError("Cannot read", database, errno));
    if (n == 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      hash ^= buffer[static_cast<std::size_t>(i)];
      hash *= 1099511628211ull;
    }
    offset += n;
  }
  // SQLite reads user_version as a signed 32-bit value; keep it positive and never 0, which
  // is the value of an unstamped file.
  const auto folded = static_cast<std::uint32_t>((hash ^ (hash >> 32)) & 0x7FFFFFFF);
  return folded == 0 ? 1 : folded;
}

std::uint32_t stampContentVersion(const fs::path& database) {
  const std::uint32_t version = computeContentVersion(database);
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  if (rc == SQLITE_OK) {
    const std::string sql = "PRAGMA user_version = " + std::to_string(version);
    rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  }
  const std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  sqlite3_close_v2(db);
  if (rc != SQLITE_OK) throw std::runtime_error("Cannot stamp \"" + database.string() + "\": " + message);
  return version;
}

AssetInstaller::AssetInstaller(const AssetBundle& assets, fs::path supportDirectory)
    : assets_(assets), directory_(std::move(supportDirectory)) {}

std::string AssetInstaller::progressText(int percent) {
  return std::string(kPreparingText) + " " + std::to_string(percent) + " %";
}

void AssetInstaller::markDamaged(const fs::path& supportDirectory) noexcept {
  const fs::path mark = supportDirectory / kDamagedMarkName;
  const int fd = ::open(mark.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

std::optional<std::string> AssetInstaller::replacementReason() const {
  const fs::path copy = workingCopy();
  struct stat own {};
  if (::lstat(copy.c_str(), &own) != 0) return "there is no working copy";
  if (!S_ISREG(own.st_mode)) return "the working copy is not a regular file";
  if (::access((directory_ / kDamagedMarkName).c_str(), F_OK) == 0) {
    return "a run found the working copy damaged";
  }
  const auto assetPath = assets_.filePathOf(kAssetKey);
  std::uint64_t assetSize = 0;
  std::optional<std::uint32_t> assetVersion;
  if (assetPath) {
    struct stat asset {};
    if (::stat(assetPath->c_str(), &asset) != 0) return "the asset cannot be inspected";
    assetSize = static_cast<std::uint64_t>(asset.st_size);
    assetVersion = readContentVersion(*assetPath);
  } else {
    const auto bytes = assets_.readBytes(kAssetKey);
    assetSize = bytes.size();
    if (bytes.size() >= kHeaderSize) {
      std::array<unsigned char, kHeaderSize> header{};
      std::memcpy(header.data(), bytes.data(), kHeaderSize);
      assetVersion = versionFromHeader(header);
    }
  }
  if (static_cast<std::uint64_t>(own.st_size) != assetSize) return "the working copy's size differs from the asset's";
  if (readContentVersion(copy) != assetVersion) return "the working copy's content version differs from the asset's";
  if (auto problem = sqliteOpenProblem(copy)) return "the working copy is damaged: " + *problem;
  return std::nullopt;
}

fs::path AssetInstaller::prepare(const ProgressCallback& onProgress, bool replace) {
  std::error_code ec;
  fs::create_directories(directory_, ec);
  if (ec) throw AssetInstallError("Cannot create \"" + directory_.string() + "\": " + ec.message());
  const fs::path obsolete = directory_ / kObsoleteCopyName;
  if (::unlink(obsolete.c_str()) != 0 && errno != ENOENT && !DirectoryLock::refusedAsReadOnly(errno)) {
    throw AssetInstallError(systemError("Cannot delete", obsolete, errno));
  }

  std::string readOnly;
  std::optional<DirectoryLock> lock = DirectoryLock::unlessReadOnly(directory_ / kLockName, readOnly);
  if (!lock) {
    // Nothing can be written here (a read-only or locked-down home): no other instance can be
    // writing the copy either, so a sound copy is used as it is. Only a copy that would have
    // to be replaced makes this an error.
    const bool damaged = ::access((directory_ / kDamagedMarkName).c_str(), F_OK) == 0;
    std::optional<std::string> reason;
    if (replace) reason = "a fresh copy was asked for";
    else if (damaged) reason = "the working copy was found damaged";
    else reason = replacementReason();
    if (reason) throw AssetInstallError(readOnly + ", and " + *reason);
    return workingCopy();
  }
  // Temporary files left by a killed copy. Only removed under the lock, so never one that
  // another instance is writing; unlink removes a link itself, never what it points to.
  for (const auto& entry : fs::directory_iterator(directory_, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(kTemporaryPrefix, 0) == 0) ::unlink(entry.path().c_str());
  }
  bool copy = replace;
  if (!copy) {
    try {
      copy = replacementReason().has_value();
    } catch (const AssetError&) {
      // No asset to compare with (a package half replaced, say): a copy SQLite can read is
      // still better than no program; without one the missing asset is the error.
      struct stat own {};
      const bool usable = ::lstat(workingCopy().c_str(), &own) == 0 && S_ISREG(own.st_mode) &&
                          ::access((directory_ / kDamagedMarkName).c_str(), F_OK) != 0 &&
                          !sqliteOpenProblem(workingCopy());
      if (!usable) throw;
    }
  }
  if (copy) copyAsset(onProgress);
  return workingCopy();
}

void AssetInstaller::copyAsset(const ProgressCallback& onProgress) {
  auto report = [&](const std::string& text) {
    if (onProgress) onProgress(text);
  };
  report(kPreparingText);
  const fs::path copy = workingCopy();
  auto [out, temporary] = createExclusive(directory_, kTemporaryPrefix);
  try {
    int lastPercent = -1;
    auto advanced = [&](std::uint64_t done, std::uint64_t total) {
      const int percent = total == 0 ? 100 : static_cast<int>(done * 100 / total);
      if (percent != lastPercent) {
        lastPercent = percent;
        report(progressText(percent));
      }
    };
    if (const auto assetPath = assets_.filePathOf(kAssetKey)) {
      Fd in(::open(assetPath->c_str(), O_RDONLY | O_CLOEXEC));
      struct stat st {};
      if (!in.valid() || ::fstat(in.get(), &st) != 0) {
        throw AssetError("Cannot read asset \"" + std::string(kAssetKey) + "\": " + std::strerror(errno));
      }
      const auto total = static_cast<std::uint64_t>(st.st_size);
      // The file is read once from start to end.
      ::posix_fadvise(in.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
      streamCopy(in.get(), out.get(), total, temporary, [&](std::uint64_t done) { advanced(done, total); });
    } else {
      const auto bytes = assets_.readBytes(kAssetKey);
      if (!writeAll(out.get(), bytes.data(), bytes.size())) {
        throw AssetInstallError(systemError("Cannot write", temporary, errno));
      }
      advanced(bytes.size(), bytes.size());
    }
    if (::fsync(out.get()) != 0) throw AssetInstallError(systemError("Cannot sync", temporary, errno));
    if (out.close() != 0) throw AssetInstallError(systemError("Cannot write", temporary, errno));
    if (::rename(temporary.c_str(), copy.c_str()) != 0) {
      throw AssetInstallError(systemError("Cannot replace", copy, errno));
    }
  } catch (...) {
    ::unlink(temporary.c_str());
    throw;
  }
  syncDirectory(directory_);
  const fs::path mark = directory_ / kDamagedMarkName;
  ::unlink(mark.c_str());
}

}  // namespace nurvel
