// One start's database step, measured: prepares the working copy in a support directory and
// opens it, then prints the wall time of each part and the process's peak resident memory.
//
//   nurvel_install_probe ASSET_ROOT SUPPORT_DIR          the program's own path (stream copy)
//   nurvel_install_probe --whole-file ASSET_ROOT FILE    the former way: the asset read into
//                                                        memory and written with one call
//
// Run with an empty SUPPORT_DIR for a first start and again for a warm one (run.sh does).
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "core/asset_bundle.h"
#include "data/asset_installer.h"
#include "data/nurvel_db.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

long peakKb() {
  // VmHWM: the peak resident set, as the kernel counts it.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--whole-file") == 0) {
    nurvel::DirectoryAssetBundle assets(argv[2]);
    const auto start = Clock::now();
    const auto bytes = assets.readBytes(nurvel::AssetInstaller::kAssetKey);
    const int fd = ::open(argv[3], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) || ::fsync(fd) != 0) {
      std::perror("whole-file copy");
      return 1;
    }
    ::close(fd);
    std::printf("copy_ms=%.1f peak_kb=%ld\n", msSince(start), peakKb());
    return 0;
  }
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s ASSET_ROOT SUPPORT_DIR | --whole-file ASSET_ROOT FILE\n", argv[0]);
    return 2;
  }
  nurvel::DirectoryAssetBundle assets(argv[1]);
  nurvel::AssetInstaller installer(assets, argv[2]);
  bool copied = false;
  const auto start = Clock::now();
  installer.prepare([&](const std::string& text) { copied = copied || text == nurvel::AssetInstaller::kPreparingText; });
  const double prepareMs = msSince(start);
  const auto openStart = Clock::now();
  auto db = nurvel::NurvelDatabase::openAtPath(installer.workingCopy());
  const double openMs = msSince(openStart);
  std::printf("copied=%d prepare_ms=%.1f open_ms=%.1f peak_kb=%ld\n", copied ? 1 : 0, prepareMs, openMs, peakKb());
  return 0;
}
