#pragma once
// Where the per-user application data lives (the working copy of the database and the
// preferences file).
#include <filesystem>
#include <optional>
#include <string>

namespace nurvel {

inline constexpr const char* kApplicationId = "org.sarvel.hadith";

// The per-user application-support directory: $XDG_DATA_HOME (or $HOME/.local/share when that
// is unset or empty) joined with the application id. When that directory does not exist but
// one named after the running executable does, that one is used; otherwise the id directory
// is created with its parents. Throws std::runtime_error when neither variable is set or the
// directory cannot be created.
std::filesystem::path applicationSupportDirectory();

// The same rule with its inputs given explicitly (the environment values may be absent).
std::filesystem::path applicationSupportDirectory(const std::optional<std::string>& xdgDataHome,
                                                  const std::optional<std::string>& home,
                                                  const std::string& executableName);

// The base name of the running executable (from /proc/self/exe); "" when unknown.
std::string runningExecutableName();

}  // namespace nurvel
