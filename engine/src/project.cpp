#include "nurvel/engine/project.h"

#include <system_error>
#include <utility>

#ifndef NURVEL_INSTALLED_ASSETS_FROM_BUNDLE
#define NURVEL_INSTALLED_ASSETS_FROM_BUNDLE "../../share/sarvel-hadith"
#endif

namespace nurvel::engine {

std::filesystem::path executableDirectory() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::filesystem::current_path(ec);
  return exe.parent_path();
}

Project Project::forRunningExecutable() {
  const auto dir = executableDirectory();
  auto assets = dir / "data" / "nurvel_assets";
  std::error_code ec;
  // Installed, the architecture-independent data lives apart from the program files
  // (share/sarvel-hadith beside lib/sarvel-hadith); the build tree's bundle keeps it inside.
  if (!std::filesystem::is_directory(assets, ec)) assets = (dir / NURVEL_INSTALLED_ASSETS_FROM_BUNDLE).lexically_normal();
  return Project(dir / "lib" / "libnurvel_app.so", assets);
}

Project::Project(std::filesystem::path applicationLibrary, std::filesystem::path assetsDirectory)
    : applicationLibrary_(std::move(applicationLibrary)), assetsDirectory_(std::move(assetsDirectory)) {}

}  // namespace nurvel::engine
