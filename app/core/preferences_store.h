#pragma once
// The per-user preferences: one JSON file in the application-support directory holding typed
// values by key (double, integer, boolean, text, list of texts). The file is read once per
// process; every change rewrites it atomically (temporary file, fsync, rename, fsync of the
// directory), so a crash leaves the old file or the new one, never a broken one. Writers hold
// an advisory lock on the directory and merge with the file as it is, so two running instances
// do not erase each other's changes; temporary files of killed writers are removed on reading.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace nurvel {

// The file exists but cannot be read or is not a valid preferences document. The file is left
// untouched.
class PreferencesReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A value exists under a key but has another type than the one asked for.
class PreferencesTypeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writing the file failed; the in-memory value has changed anyway.
class PreferencesWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using PreferenceValue = std::variant<double, std::int64_t, bool, std::string, std::vector<std::string>>;

class PreferencesStore {
 public:
  // The file name inside the application-support directory.
  static constexpr const char* kFileName = "preferences.json";

  // The process-wide store of `file` (default: kFileName in applicationSupportDirectory()). The
  // first successful call reads the file; later calls share that in-memory copy. A failed read
  // is not remembered, so the next call reads the file again. Throws PreferencesReadError.
  static std::shared_ptr<PreferencesStore> obtain();
  static std::shared_ptr<PreferencesStore> obtain(const std::filesystem::path& file);

  // Reads `file` into a new, unshared store (a missing file gives an empty store).
  explicit PreferencesStore(std::filesystem::path file);

  // The values of a preferences document, as reading `file` takes them from its text; throws
  // PreferencesReadError naming `file` when the text is no valid document.
  static std::map<std::string, PreferenceValue> parse(const std::string& text, const std::filesystem::path& file);

  // What became of a preferences file that could not be used at start-up.
  struct SetAside {
    std::filesystem::path file;
    // Where the unreadable file was moved ("<file>.damaged-<time>"); empty when `file` is a
    // directory, which is left where it is (the store then keeps nothing).
    std::filesystem::path movedTo;
    bool directory = false;
    std::string reason;  // why it could not be used
  };
  // For a start that must not stop at an unreadable file: moves `file` aside (a directory
  // stays) and makes the process-wide store of `file` an empty one, which later obtain() calls
  // share. Throws PreferencesReadError when the file can be neither read nor moved.
  static SetAside setAside(const std::filesystem::path& file, const std::string& reason);

  PreferencesStore(const PreferencesStore&) = delete;
  PreferencesStore& operator=(const PreferencesStore&) = delete;

  const std::filesystem::path& filePath() const { return file_; }
  bool contains(const std::string& key) const;
  std::optional<PreferenceValue> get(const std::string& key) const;

  // Absent when the key is missing; PreferencesTypeError when it holds another type.
  std::optional<double> getDouble(const std::string& key) const;
  std::optional<std::int64_t> getInt(const std::string& key) const;
  std::optional<bool> getBool(const std::string& key) const;
  std::optional<std::string> getString(const std::string& key) const;
  std::optional<std::vector<std::string>> getStringList(const std::string& key) const;

  // Each setter writes the change to the file and then takes it in memory. The file is read
  // again under a lock before it is rewritten, so values that another running instance stored
  // since are kept (and taken in memory too); only the key being set is replaced. On a failed
  // write the memory keeps what the file holds and PreferencesWriteError is thrown. setDouble
  // rejects NaN and infinities (std::invalid_argument), which JSON cannot hold.
  void setDouble(const std::string& key, double value);
  void setInt(const std::string& key, std::int64_t value);
  void setBool(const std::string& key, bool value);
  void setString(const std::string& key, const std::string& value);
  void setStringList(const std::string& key, const std::vector<std::string>& value);
  void remove(const std::string& key);
  // A read-modify-write of one key against what the file holds now: `change` receives the
  // stored value (absent when missing) and returns the new one (absent removes the key).
  using Change = std::function<std::optional<PreferenceValue>(const std::optional<PreferenceValue>& stored)>;
  void update(const std::string& key, const Change& change);

 private:
  void set(const std::string& key, PreferenceValue value);
  void writeFile(const std::map<std::string, PreferenceValue>& values) const;
  struct Unread {};
  PreferencesStore(std::filesystem::path file, Unread) : file_(std::move(file)) {}

  std::filesystem::path file_;
  std::map<std::string, PreferenceValue> values_;
};

}  // namespace nurvel
