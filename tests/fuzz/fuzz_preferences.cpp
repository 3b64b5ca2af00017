// The preferences file, as a damaged disk or a hand edit could leave it: reading it gives a
// store or the store's own error; the settings and the history read from a store give their
// values or the type error the start-up sets the file aside for; nothing else may come out.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/app_settings.h"
#include "core/preferences_store.h"
#include "core/reading_history.h"
#include "fuzz_driver.h"

const char* const kFuzzTargetName = "preferences";

namespace {

std::filesystem::path scratchFile() {
  // Never destroyed: the exit handler that removes the directory runs after the statics are gone.
  static const std::filesystem::path* file = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "nurvel-fuzz-prefs-XXXXXX").string();
    const char* dir = ::mkdtemp(pattern.data());
    if (!dir) std::abort();
    auto* path = new std::filesystem::path(std::filesystem::path(dir) / "preferences.json");
    std::atexit([] { std::filesystem::remove_all(file->parent_path()); });
    return path;
  }();
  return *file;
}

}  // namespace

void fuzzOne(const std::string& input) {
  // The document's reading for every input; the whole way through a file (lock, read, settings,
  // history) for one in 64, which costs a file system round trip each.
  try {
    (void)nurvel::PreferencesStore::parse(input, "fuzz.json");
  } catch (const nurvel::PreferencesReadError&) {
  }
  static unsigned count = 0;
  if (count++ % 64 != 0) return;
  const std::filesystem::path file = scratchFile();
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(input.data(), static_cast<std::streamsize>(input.size()));
  }
  std::shared_ptr<nurvel::PreferencesStore> store;
  try {
    store = std::make_shared<nurvel::PreferencesStore>(file);
  } catch (const nurvel::PreferencesReadError&) {
    return;
  }
  nurvel::ReadingHistory history(store);
  (void)history.recentHadithIds();
  try {
    auto settings = nurvel::AppSettings::load(store);
    (void)settings->fontSize();
  } catch (const nurvel::PreferencesTypeError&) {
  }
}
