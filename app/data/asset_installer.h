#pragma once
// Keeps the working copy of the database asset in the application-support directory sound and
// current. The copy is opened read-only for the whole run, so it is replaced only at start (or
// when the user asks for a repair): when it is missing, when its content version differs from
// the asset's (an update shipped a newer database), when its size or header says it is cut
// short or is no database, or when a run recorded a corruption error in it.
//
// The copy is streamed from the asset file (copy_file_range, then sendfile, then a fixed
// buffer) into a new temporary file created exclusively and never through a link, synced, and
// renamed over the working copy; the directory is synced after the rename. An advisory lock on
// a file beside the copy keeps two starting instances from copying at the same time: the
// second waits and then finds a sound copy.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace nurvel {

class AssetBundle;

// The working copy could not be prepared (directory, lock, temporary file, copy, rename). The
// message names the file and the system's reason.
class AssetInstallError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class AssetInstaller {
 public:
  using ProgressCallback = std::function<void(const std::string&)>;

  static constexpr const char* kAssetKey = "assets/db/nurvel.sqlite";
  static constexpr const char* kWorkingCopyName = "nurvel_v2.sqlite";
  static constexpr const char* kObsoleteCopyName = "nurvel_v1.sqlite";
  // Beside the working copy: the lock, the mark a run leaves after a corruption error, and the
  // prefix of temporary files (a random suffix follows).
  static constexpr const char* kLockName = "nurvel_v2.sqlite.lock";
  static constexpr const char* kDamagedMarkName = "nurvel_v2.sqlite.damaged";
  static constexpr const char* kTemporaryPrefix = "nurvel_v2.sqlite.tmp";
  static constexpr const char* kPreparingText = "جاري تجهيز قاعدة بيانات الحديث الشريف لأول مرة...";
  static constexpr const char* kOpeningText = "جاري فتح الفهارس...";

  // `supportDirectory` is created (with its parents) when missing.
  AssetInstaller(const AssetBundle& assets, std::filesystem::path supportDirectory);

  const std::filesystem::path& supportDirectory() const { return directory_; }
  std::filesystem::path workingCopy() const { return directory_ / kWorkingCopyName; }

  // Makes the working copy sound and current and returns its path. While copying it reports
  // kPreparingText, then "<kPreparingText> N %" whenever the whole percentage grows. With
  // `replace` the copy is made whatever the present one looks like. When the asset is missing,
  // a working copy that SQLite can read is kept and used; otherwise AssetError is thrown.
  // AssetInstallError when the copy cannot be written; the working copy stays as it was.
  std::filesystem::path prepare(const ProgressCallback& onProgress, bool replace = false);

  // Why prepare() would replace the present working copy, or absent when it would keep it.
  // (Takes no lock; for tests and diagnostics.)
  std::optional<std::string> replacementReason() const;

  // Records that the working copy failed with a corruption error during use, so the next
  // prepare() replaces it even when its header looks sound. Never throws: the worst outcome of
  // a lost mark is that the error shows again.
  static void markDamaged(const std::filesystem::path& supportDirectory) noexcept;

  // The progress text for a percentage.
  static std::string progressText(int percent);

 private:
  void copyAsset(const ProgressCallback& onProgress);

  const AssetBundle& assets_;
  std::filesystem::path directory_;
};

// The content version a database file carries in its header (SQLite's user_version), or
// absent when the file is shorter than a header or is no SQLite database.
std::optional<std::uint32_t> readContentVersion(const std::filesystem::path& database);

// A version derived from everything after the header of the file (never 0), so two builds of
// different content differ and a rebuild of the same content keeps its version.
std::uint32_t computeContentVersion(const std::filesystem::path& database);

// Writes computeContentVersion into the file's user_version (the builder's last step; the test
// fixture does the same). Throws std::runtime_error when the file cannot be read or written.
std::uint32_t stampContentVersion(const std::filesystem::path& database);

}  // namespace nurvel
