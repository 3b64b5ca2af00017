/*
 * Finds the per-user data directory. The no-argument form reads XDG_DATA_HOME, HOME and the
 * executable's name and passes them to the explicit form. That form picks a base, then prefers an
 * existing directory named kApplicationId, then an existing one named after the executable, and
 * otherwise creates the id directory. Failures throw std::runtime_error.
 */
#include "core/app_paths.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace nurvel {

namespace fs = std::filesystem;

namespace {
// An unset variable gives nullopt; an empty one gives "", which callers treat the same as unset.
std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}
}  // namespace

std::string runningExecutableName() {
  std::error_code ec;
  // Any failure to read the link leaves an empty name, which skips the executable fallback below.
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.filename().string();
}

fs::path applicationSupportDirectory() {
  return applicationSupportDirectory(environment("XDG_DATA_HOME"), environment("HOME"), runningExecutableName());
}

fs::path applicationSupportDirectory(const std::optional<std::string>& xdgDataHome,
                                     const std::optional<std::string>& home, const std::string& executableName) {
  fs::path base;
  if (xdgDataHome && !xdgDataHome->empty()) {
    base = *xdgDataHome;
  } else if (home && !home->empty()) {
    base = fs::path(*home) / ".local" / "share";
  } else {
    throw std::runtime_error(
        "Cannot find the application-support directory: neither XDG_DATA_HOME nor HOME is set");
  }
  const fs::path byId = base / kApplicationId;
  std::error_code ec;
  if (fs::is_directory(byId, ec)) return byId;
  // Older installations named the directory after the executable; keep using theirs.
  if (!executableName.empty() && executableName != "." && executableName != "..") {
    const fs::path byExecutable = base / executableName;
    if (fs::is_directory(byExecutable, ec)) return byExecutable;
  }
  // Creates any missing parents too.
  fs::create_directories(byId, ec);
  if (ec) {
    throw std::runtime_error("Cannot create the application-support directory \"" + byId.string() +
                             "\": " + ec.message());
  }
  return byId;
}

}  // namespace nurvel
