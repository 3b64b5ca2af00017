#include "core/preferences_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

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
  if (!fs::exists(file, ec)) {
    if (ec) throw PreferencesReadError("Cannot read the preferences file \"" + file.string() + "\": " + ec.message());
    return values;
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
  const std::string prefix = "The preferences file \"" + file.string() + "\" is malformed: ";
  nlohmann::json document;
  try {
    document = nlohmann::json::parse(buffer.str());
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

}  // namespace

std::shared_ptr<PreferencesStore> PreferencesStore::obtain() {
  return obtain(applicationSupportDirectory() / kFileName);
}

std::shared_ptr<PreferencesStore> PreferencesStore::obtain(const fs::path& file) {
  static std::mutex mutex;
  static std::map<fs::path, std::shared_ptr<PreferencesStore>> stores;
  std::lock_guard<std::mutex> lock(mutex);
  auto it = stores.find(file);
  if (it != stores.end()) return it->second;
  // Only a successful read is kept; after a failure the next call reads the file again.
  auto store = std::make_shared<PreferencesStore>(file);
  stores.emplace(file, store);
  return store;
}

PreferencesStore::PreferencesStore(fs::path file) : file_(std::move(file)), values_(readValues(file_)) {}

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
  if (values_.erase(key) != 0) writeFile();
}

void PreferencesStore::set(const std::string& key, PreferenceValue value) {
  values_.insert_or_assign(key, std::move(value));
  writeFile();
}

void PreferencesStore::writeFile() const {
  nlohmann::json document = nlohmann::json::object();
  for (const auto& [key, value] : values_) {
    std::visit([&](const auto& v) { document[key] = v; }, value);
  }
  const std::string text = document.dump(2) + "\n";

  const fs::path directory = file_.parent_path().empty() ? fs::path(".") : file_.parent_path();
  std::error_code ec;
  fs::create_directories(directory, ec);
  if (ec) writeFailed(file_, "creating its directory", ec.value());

  // The new content goes to a temporary file beside the real one, reaches the disk, and only
  // then replaces the old file by a rename, which is atomic: a crash at any point leaves
  // either the complete old file or the complete new one.
  std::string pattern = (directory / ("." + file_.filename().string() + ".XXXXXX")).string();
  Fd temp;
  temp.fd = ::mkstemp(pattern.data());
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
