#include "nurvel/engine/project.h"

#include <system_error>
#include <utility>

namespace nurvel::engine {

std::filesystem::path executableDirectory() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::filesystem::current_path(ec);
  return exe.parent_path();
}

Project Project::forRunningExecutable() {
  const auto dir = executableDirectory();
  return Project(dir / "lib" / "libnurvel_app.so", dir / "data" / "nurvel_assets");
}

Project::Project(std::filesystem::path applicationLibrary, std::filesystem::path assetsDirectory)
    : applicationLibrary_(std::move(applicationLibrary)), assetsDirectory_(std::move(assetsDirectory)) {}

}  // namespace nurvel::engine
