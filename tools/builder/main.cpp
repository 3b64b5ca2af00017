// nurvel-build-db [--data DIR | --sample] [--out FILE] [--report FILE] [--known-names FILE] [--keep-work-tables]
//
// The data directory is taken from --data, else from the environment variable
// NURVEL_DATA_DIR. A directory named either way must exist: a mistyped path is an error, never
// a quiet fall-back to the sample. --sample builds the small sample database from the
// repository's own fixtures and marks it as the sample, so the program can say so.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "builder.h"

#ifndef NURVEL_KNOWN_NAMES_FILE
#define NURVEL_KNOWN_NAMES_FILE ""
#endif
#ifndef NURVEL_SAMPLE_DATA_DIR
#define NURVEL_SAMPLE_DATA_DIR ""
#endif

namespace {
int usage() {
  std::cerr << "usage: nurvel-build-db [--data DIR | --sample] [--out FILE] [--report FILE] [--known-names FILE]"
               " [--keep-work-tables]\n";
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  nurvel::builder::BuildOptions opt;
  opt.outputPath = "nurvel.sqlite";
  opt.knownNamesPath = NURVEL_KNOWN_NAMES_FILE;
  opt.textMendingPath = NURVEL_TEXT_MENDING_FILE;
  std::string data;
  bool forceSample = false;
  std::string reportPath;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--data" && i + 1 < argc) {
      data = argv[++i];
    } else if (a == "--out" && i + 1 < argc) {
      opt.outputPath = argv[++i];
    } else if (a == "--report" && i + 1 < argc) {
      reportPath = argv[++i];
    } else if (a == "--sample") {
      forceSample = true;
    } else if (a == "--known-names" && i + 1 < argc) {
      opt.knownNamesPath = argv[++i];
    } else if (a == "--keep-work-tables") {
      opt.keepWorkTables = true;
    } else {
      return usage();
    }
  }
  if (data.empty() && !forceSample) {
    const char* env = std::getenv("NURVEL_DATA_DIR");
    if (env && *env) data = env;
  }
  namespace fs = std::filesystem;
  std::error_code ec;
  if (forceSample) {
    opt.dataDir = NURVEL_SAMPLE_DATA_DIR;
    opt.sample = true;
  } else if (data.empty()) {
    std::cerr << "nurvel-build-db: no data directory: give --data DIR (or NURVEL_DATA_DIR), or --sample for the "
                 "sample database\n";
    return usage();
  } else if (!fs::is_directory(data, ec)) {
    std::cerr << "nurvel-build-db: the data directory '" << data
              << "' does not exist (bash scripts/fetch-data.sh DIR downloads the sources)\n";
    return 1;
  } else {
    opt.dataDir = data;
  }
  // The report goes to a file when asked (the build system keeps it beside the asset),
  // else to standard output.
  std::ofstream reportFile;
  if (!reportPath.empty()) {
    reportFile.open(reportPath);
    if (!reportFile) {
      std::cerr << "nurvel-build-db: cannot write the report to " << reportPath << '\n';
      return 1;
    }
  }
  std::ostream& out = reportPath.empty() ? std::cout : reportFile;
  auto t0 = std::chrono::steady_clock::now();
  try {
    nurvel::builder::buildDatabase(opt, out);
  } catch (const std::exception& e) {
    out << "nurvel-build-db: FAILED: " << e.what() << '\n';
    std::cerr << "nurvel-build-db: " << e.what() << '\n';
    return 1;
  }
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0);
  out << "nurvel-build-db: wrote " << opt.outputPath << " in " << ms.count() / 1000.0 << " s\n";
  if (!reportPath.empty()) std::cout << "nurvel-build-db: wrote " << opt.outputPath << " in " << ms.count() / 1000.0 << " s\n";
  return 0;
}
