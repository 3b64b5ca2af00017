#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace nurvel::engine {

// Describes one bundle: which application library to load, where its assets are, and the
// arguments its entry point receives.
class Project {
 public:
  // The bundle the running executable belongs to: <dir of executable>/lib/libnurvel_app.so,
  // and <dir of executable>/data/nurvel_assets when it exists (the build tree), else the
  // installed data directory (<prefix>/share/sarvel-hadith for <prefix>/lib/sarvel-hadith).
  static Project forRunningExecutable();

  Project(std::filesystem::path applicationLibrary, std::filesystem::path assetsDirectory);

  // The application library (a shared object exporting nurvel_app_main).
  const std::filesystem::path& applicationLibrary() const { return applicationLibrary_; }
  // The directory whose "assets/..." paths are the asset keys.
  const std::filesystem::path& assetsDirectory() const { return assetsDirectory_; }

  void setEntrypointArguments(std::vector<std::string> args) { args_ = std::move(args); }
  const std::vector<std::string>& entrypointArguments() const { return args_; }

 private:
  std::filesystem::path applicationLibrary_;
  std::filesystem::path assetsDirectory_;
  std::vector<std::string> args_;
};

// Directory of the running executable (/proc/self/exe), where the bundle is rooted.
std::filesystem::path executableDirectory();

}  // namespace nurvel::engine
