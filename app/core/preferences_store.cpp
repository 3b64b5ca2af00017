#include "core/preferences_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <ctime>
#include <fstream>
#include <mutex>
#include <sstream>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/app_paths.h"

namespace nurvel {

namespace fs = std::filesystem;

namespace {

const char* typeName(const PreferenceValue& value) {
  switch (value.index()) {
    case 0: return "a double";
    case 1: return "an integer";
    case 2: return "a boolean";
    case 3: return "a text";
    default: return "a list of texts";
  }
}

std::map<std::string, PreferenceValue> readValues(const fs::path& file) {
  std::map<std::string, PreferenceValue> values;
  std::error_code ec;
  const fs::file_status status = fs::status(file, ec);
  if (!fs::exists(status)) {
    if (ec && ec != std::errc::no_such_file_or_directory) {
      throw PreferencesReadError("Cannot read the preferences file \"" + file.string() + "\": " + ec.message());
    }
    return values;
  }
  // Reading a directory or a pipe "succeeds" with nothing or never ends: say what it is.
  if (fs::is_directory(status)) {
    throw PreferencesReadError("The preferences file \"" + file.string() + "\" is a directory, not a file");
  }
  if (!fs::is_regular_file(status)) {
    throw PreferencesReadError("The preferences file \"" + file.string() + "\" is not a regular file");
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    throw PreferencesReadError("Cannot read the preferences file \"" + file.string() + "\": " + std::strerror(errno));
  }
  std::stringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) {
    throw PreferencesReadError("Cannot read the preferences file \"" + file.string() + "\": " + std::strerror(errno));
  }
  return PreferencesStore::parse(buffer.str(), file);
}

}  // namespace

std::map<std::string, PreferenceValue> PreferencesStore::parse(const std::string& text, const fs::path& file) {
  std::map<std::string, PreferenceValue> values;
  const std::string prefix = "The preferences file \"" + file.string() + "\" is malformed: ";
  nlohmann::json document;
  try {
    document = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    throw PreferencesReadError(prefix + e.what());
  }
  if (!document.is_object()) throw PreferencesReadError(prefix + "the top level is not an object");
  for (const auto& [key, value] : document.items()) {
    if (value.is_number_float()) {
      values.emplace(key, value.get<double>());
    } else if (value.is_number_unsigned()) {
      if (value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
        throw PreferencesReadError(prefix + "the integer under \"" + key + "\" is out of range");
      }
      values.emplace(key, static_cast<std::int64_t>(value.get<std::uint64_t>()));
    } else if (value.is_number_integer()) {
      values.emplace(key, value.get<std::int64_t>());
    } else if (value.is_boolean()) {
      values.emplace(key, value.get<bool>());
    } else if (value.is_string()) {
      values.emplace(key, value.get<std::string>());
    } else if (value.is_array()) {
      std::vector<std::string> list;
      for (const auto& item : value) {
        if (!item.is_string()) throw PreferencesReadError(prefix + "the list under \"" + key + "\" holds a non-text item");
        list.push_back(item.get<std::string>());
      }
      values.emplace(key, std::move(list));
    } else {
      throw PreferencesReadError(prefix + "the value under \"" + key + "\" has no supported type");
    }
  }
  return values;
}

namespace {

// Closes a descriptor on every path.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

[[noreturn]] void writeFailed(const fs::path& file, const std::string& step, int error) {
  throw PreferencesWriteError("Cannot write the preferences file \"" + file.string() + "\" (" + step +
                              "): " + std::strerror(error));
}

fs::path directoryOf(const fs::path& file) { return file.parent_path().empty() ? fs::path(".") : file.parent_path(); }

// The prefix of the writers' temporary files: ".<name>." and six random characters.
std::string temporaryPrefix(const fs::path& file) { return "." + file.filename().string() + "."; }

// An exclusive advisory lock on the directory of the preferences file for as long as it
// lives. The directory, not the file, because every write replaces the file by a rename.
// `locked()` is false when the directory cannot be opened (it does not exist yet, or is not a
// directory); the caller decides what that means.
class DirectoryLock {
 public:
  explicit DirectoryLock(const fs::path& directory) {
    fd_.fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_.fd < 0) return;
    while (::flock(fd_.fd, LOCK_EX) != 0) {
      if (errno != EINTR) {
        ::close(std::exchange(fd_.fd, -1));
        return;
      }
    }
  }
  bool locked() const { return fd_.fd >= 0; }

 private:
  Fd fd_;
};

// Temporary files of writers killed between creating and renaming them. Called under the
// lock, when no writer of ours is between those steps.
void removeStaleTemporaries(const fs::path& file) {
  const std::string prefix = temporaryPrefix(file);
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(directoryOf(file), ec)) {
    const std::string name = entry.path().filename().string();
    if (name.size() == prefix.size() + 6 && name.rfind(prefix, 0) == 0) ::unlink(entry.path().c_str());
  }
}

}  // namespace

namespace {
std::mutex storesMutex;
std::map<fs::path, std::shared_ptr<PreferencesStore>> stores;

// "20261218-004512": sortable, and no characters a file manager or a shell trips over.
std::string timeStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}
}  // namespace

std::shared_ptr<PreferencesStore> PreferencesStore::obtain() {
  return obtain(applicationSupportDirectory() / kFileName);
}

PreferencesStore::SetAside PreferencesStore::setAside(const fs::path& file, const std::string& reason) {
  SetAside result;
  result.file = file;
  result.reason = reason;
  std::error_code ec;
  {
    DirectoryLock lock(directoryOf(file));
    if (fs::is_directory(fs::symlink_status(file, ec))) {
      // Somebody's folder, not a damaged file of ours: it stays, and this run keeps nothing.
      result.directory = true;
    } else {
      const std::string base = file.string() + ".damaged-" + timeStamp();
      fs::path target = base;
      for (int n = 2; fs::exists(fs::symlink_status(target, ec)); ++n) target = base + "-" + std::to_string(n);
      if (::rename(file.c_str(), target.c_str()) != 0 && errno != ENOENT) {
        throw PreferencesReadError(reason + "; moving it aside failed: " + std::strerror(errno));
      }
      result.movedTo = target;
    }
  }
  auto fresh = result.directory ? std::shared_ptr<PreferencesStore>(new PreferencesStore(file, Unread{}))
                                : std::make_shared<PreferencesStore>(file);
  std::lock_guard<std::mutex> lock(storesMutex);
  stores.insert_or_assign(file, std::move(fresh));
  return result;
}

std::shared_ptr<PreferencesStore> PreferencesStore::obtain(const fs::path& file) {
  std::lock_guard<std::mutex> lock(storesMutex);
  auto it = stores.find(file);
  if (it != stores.end()) return it->second;
  // Only a successful read is kept; after a failure the next call reads the file again.
  auto store = std::make_shared<PreferencesStore>(file);
  stores.emplace(file, store);
  return store;
}

PreferencesStore::PreferencesStore(fs::path file) : file_(std::move(file)) {
  DirectoryLock lock(directoryOf(file_));
  if (lock.locked()) removeStaleTemporaries(file_);
  values_ = readValues(file_);
}

bool PreferencesStore::contains(const std::string& key) const { return values_.count(key) != 0; }

std::optional<PreferenceValue> PreferencesStore::get(const std::string& key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

namespace {
template <typename T>
std::optional<T> typed(const std::map<std::string, PreferenceValue>& values, const std::string& key,
                       const char* wanted) {
  auto it = values.find(key);
  if (it == values.end()) return std::nullopt;
  if (const T* value = std::get_if<T>(&it->second)) return *value;
  throw PreferencesTypeError("The preference \"" + key + "\" holds " + typeName(it->second) + " where " + wanted +
                             " is expected");
}
}  // namespace

std::optional<double> PreferencesStore::getDouble(const std::string& key) const {
  return typed<double>(values_, key, "a double");
}
std::optional<std::int64_t> PreferencesStore::getInt(const std::string& key) const {
  return typed<std::int64_t>(values_, key, "an integer");
}
std::optional<bool> PreferencesStore::getBool(const std::string& key) const {
  return typed<bool>(values_, key, "a boolean");
}
std::optional<std::string> PreferencesStore::getString(const std::string& key) const {
  return typed<std::string>(values_, key, "a text");
}
std::optional<std::vector<std::string>> PreferencesStore::getStringList(const std::string& key) const {
  return typed<std::vector<std::string>>(values_, key, "a list of texts");
}

void PreferencesStore::setDouble(const std::string& key, double value) {
  if (!std::isfinite(value)) throw std::invalid_argument("The preference \"" + key + "\" must be a finite number");
  set(key, value);
}
void PreferencesStore::setInt(const std::string& key, std::int64_t value) { set(key, value); }
void PreferencesStore::setBool(const std::string& key, bool value) { set(key, value); }
void PreferencesStore::setString(const std::string& key, const std::string& value) { set(key, value); }
void PreferencesStore::setStringList(const std::string& key, const std::vector<std::string>& value) {
  set(key, value);
}

void PreferencesStore::remove(const std::string& key) {
  update(key, [](const std::optional<PreferenceValue>&) { return std::optional<PreferenceValue>(); });
}

void PreferencesStore::set(const std::string& key, PreferenceValue value) {
  update(key, [&value](const std::optional<PreferenceValue>&) { return std::optional<PreferenceValue>(value); });
}

void PreferencesStore::update(const std::string& key, const Change& change) {
  const fs::path directory = directoryOf(file_);
  std::error_code ec;
  fs::create_directories(directory, ec);
  if (ec) writeFailed(file_, "creating its directory", ec.value());
  DirectoryLock lock(directory);
  if (!lock.locked()) writeFailed(file_, "locking its directory", errno);
  // What the file holds now: this instance's earlier writes plus whatever another instance
  // stored since. A file that cannot be read any more is not overwritten.
  std::map<std::string, PreferenceValue> merged;
  try {
    merged = readValues(file_);
  } catch (const PreferencesReadError& e) {
    throw PreferencesWriteError(std::string(e.what()) + "; it was left as it is");
  }
  auto it = merged.find(key);
  const std::optional<PreferenceValue> stored =
      it == merged.end() ? std::nullopt : std::optional<PreferenceValue>(it->second);
  std::optional<PreferenceValue> next = change(stored);
  // Nothing to write when the key already holds that (removing a missing key included).
  if (next != stored) {
    if (next) {
      merged.insert_or_assign(key, std::move(*next));
    } else {
      merged.erase(key);
    }
    writeFile(merged);
  }
  values_ = std::move(merged);
}

void PreferencesStore::writeFile(const std::map<std::string, PreferenceValue>& values) const {
  nlohmann::json document = nlohmann::json::object();
  for (const auto& [key, value] : values) {
    std::visit([&](const auto& v) { document[key] = v; }, value);
  }
  const std::string text = document.dump(2) + "\n";

  const fs::path directory = directoryOf(file_);

  // The new content goes to a temporary file beside the real one, reaches the disk, and only
  // then replaces the old file by a rename, which is atomic: a crash at any point leaves
  // either the complete old file or the complete new one.
  std::string pattern = (directory / (temporaryPrefix(file_) + "XXXXXX")).string();
  Fd temp;
  temp.fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (temp.fd < 0) writeFailed(file_, "creating a temporary file", errno);
  const std::string tempPath = pattern;
  auto fail = [&](const char* step) {
    const int error = errno;
    ::unlink(tempPath.c_str());
    writeFailed(file_, step, error);
  };
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(temp.fd, text.data() + written, text.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("writing");
    }
    written += static_cast<std::size_t>(n);
  }
  if (::fchmod(temp.fd, 0600) != 0) fail("setting permissions");
  if (::fsync(temp.fd) != 0) fail("syncing");
  const int fd = temp.fd;
  temp.fd = -1;
  if (::close(fd) != 0) fail("closing");
  if (::rename(tempPath.c_str(), file_.c_str()) != 0) fail("renaming");
  // Make the rename itself durable.
  Fd dir;
  dir.fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir.fd >= 0) ::fsync(dir.fd);
}

}  // namespace nurvel
