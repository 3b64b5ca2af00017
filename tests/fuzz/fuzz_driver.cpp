/*
 * Runs one fuzz target: it reads the options, loads the seed corpus from a directory or from
 * files, and passes every seed unchanged to fuzzOne. When the first path is a directory, it then
 * passes that many mutated inputs, drawn from a generator seeded with the given seed. runOne
 * stores each input in current before the call. That way saveCurrent, called after an escaping
 * exception or as the sanitizer's death callback, writes the input under test.
 */
#include "fuzz_driver.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Read in binary, so invalid UTF-8 and NUL bytes in a seed reach the target unchanged.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Pieces worth splicing into any of the inputs: JSON and FTS syntax, numbers at the edges of
// the types, Arabic letters, marks and digits, invalid UTF-8.
const std::vector<std::string>& tokens() {
  // Built once on the first call and shared by every later mutation.
  static const std::vector<std::string> t = {
      "{", "}", "[", "]", "\"", ":", ",", "null", "true", "false", "1e309", "-1e400", "1e-400",
      "18446744073709551616", "-9223372036854775809", "9223372036854775807", "0.5", "-0", "NaN",
      "\"nodes\"", "\"edges\"", "\"id\"", "\"nid\"", "\"l\"", "\"x\"", "\"y\"", "\"f\"", "\"t\"",
      "\"nurvel_font_size\"", "\"nurvel_bookmarks\"", "\"nurvel_theme_mode\"", "\"nurvel_recent_hadiths\"",
      "AND", "OR", "NOT", "NEAR(", "*", "^", "(", ")", "\"\"", "-", "+", "'",
      "البخاري", "مسلم", "خ", "م", "د", "ت", "ن", "جه", "ط", "رياض", "صحيح", "سنن", "٣٥", "١٢٣", "36.2",
      "الصلاة", "إنما", "الأعمال", "بالنيات", "\u064E", "\u0651", "\u0640", "\u200F", "\u00A0",
      "\xC0", "\xFF", "\xED\xA0\x80", "\xF4\x90\x80\x80", std::string(1, '\0'), "\\u0000", "\\ud800",
      std::string(300, '['), std::string(200, '9'),
  };
  return t;
}

// Applies 1 to 6 steps, each one of seven kinds. pick(n) returns an index in [0, n), or 0 when n
// is 0; insertion points use size + 1, so a piece can also be appended at the end.
std::string mutate(const std::string& seed, std::mt19937_64& rng) {
  std::string s = seed;
  auto pick = [&](std::size_t n) { return n == 0 ? std::size_t{0} : static_cast<std::size_t>(rng() % n); };
  const int steps = 1 + static_cast<int>(rng() % 6);
  for (int i = 0; i < steps; ++i) {
    switch (rng() % 7) {
      case 0:  // flip a bit
        if (!s.empty()) s[pick(s.size())] ^= static_cast<char>(1u << (rng() % 8));
        break;
      case 1:  // a random byte
        s.insert(pick(s.size() + 1), 1, static_cast<char>(rng()));
        break;
      case 2: {  // cut a piece out
        if (s.empty()) break;
        const std::size_t at = pick(s.size());
        // Removes between 1 and min(bytes left, 64) bytes. For example, size 10 and at 7 removes 1
        // to 3 bytes, never past the end.
        s.erase(at, 1 + pick(std::min<std::size_t>(s.size() - at, 64)));
        break;
      }
      case 3:  // a token
        s.insert(pick(s.size() + 1), tokens()[pick(tokens().size())]);
        break;
      case 4:  // truncate
        s.resize(pick(s.size() + 1));
        break;
      case 5: {  // repeat a piece
        if (s.empty()) break;
        const std::size_t at = pick(s.size());
        // The piece is up to 16 bytes, shorter near the end. It is inserted at its own position 1
        // to 8 times.
        const std::string piece = s.substr(at, 1 + pick(16));
        for (int k = static_cast<int>(rng() % 8); k >= 0; --k) s.insert(at, piece);
        break;
      }
      default:  // overwrite with a token
        if (!s.empty()) {
          const std::string& tok = tokens()[pick(tokens().size())];
          // At most as many bytes as the token has are overwritten; replace clamps the count near
          // the end of the string.
          s.replace(pick(s.size()), std::min(tok.size(), s.size()), tok);
        }
        break;
    }
  }
  // The cap keeps repeated insertions and splices from growing inputs without bound.
  if (s.size() > 65536) s.resize(65536);
  return s;
}

// A global, because the death callback takes no arguments and must still reach the input under
// test.
std::string current;

// The file name is fixed per target, so a later failure overwrites an earlier file. If the file
// cannot be opened, nothing is written or reported.
void saveCurrent() {
  const std::string name = std::string("fuzz-crash-") + kFuzzTargetName + ".bin";
  if (FILE* f = std::fopen(name.c_str(), "wb")) {
    std::fwrite(current.data(), 1, current.size(), f);
    std::fclose(f);
    std::fprintf(stderr, "input written to %s (%zu bytes)\n", name.c_str(), current.size());
  }
}

// Any exception escaping fuzzOne is a failure: the driver reports it, saves the input, and aborts
// so the process ends abnormally.
void runOne(const std::string& input) {
  current = input;
  try {
    fuzzOne(input);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: an exception escaped: %s\n", kFuzzTargetName, e.what());
    saveCurrent();
    std::abort();
  } catch (...) {
    std::fprintf(stderr, "%s: an unknown exception escaped\n", kFuzzTargetName);
    saveCurrent();
    std::abort();
  }
}

}  // namespace

// A sanitizer report ends the process through its own path; the input is saved first.
extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));

// Any argument that is not a recognised option, including a trailing "--runs" or "--seed" with no
// value, is taken as a path.
int main(int argc, char** argv) {
  std::uint64_t runs = 10000;
  std::uint64_t seed = 20261218;
  std::vector<fs::path> paths;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--runs" && i + 1 < argc) {
      // std::strtoull returns 0 for text that is not a number, which gives no mutated runs.
      runs = std::strtoull(argv[++i], nullptr, 10);
    } else if (arg == "--seed" && i + 1 < argc) {
      seed = std::strtoull(argv[++i], nullptr, 10);
    } else {
      paths.emplace_back(arg);
    }
  }
  // The weak declaration leaves the address null when no sanitizer runtime is linked, so the
  // callback is registered only in sanitizer builds.
  if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(saveCurrent);
  if (paths.empty()) {
    std::fprintf(stderr, "usage: %s [--runs N] [--seed S] CORPUS_DIR | FILE...\n", argv[0]);
    return 2;
  }
  std::vector<std::string> corpus;
  for (const fs::path& p : paths) {
    if (fs::is_directory(p)) {
      std::vector<fs::path> files;
      for (const auto& entry : fs::directory_iterator(p)) files.push_back(entry.path());
      std::sort(files.begin(), files.end());
      for (const fs::path& f : files) corpus.push_back(readFile(f));
    } else {
      corpus.push_back(readFile(p));
    }
  }
  // Every seed is replayed unmutated before any mutation.
  for (const std::string& input : corpus) runOne(input);
  // The mode depends only on the first path. If it is a file, the driver only replays, even when
  // later paths are directories.
  const bool replayOnly = !fs::is_directory(paths.front());
  // Stopping on an empty corpus also keeps corpus.size() from being used as a zero divisor below.
  if (replayOnly || corpus.empty()) {
    std::printf("%s: %zu inputs replayed\n", kFuzzTargetName, corpus.size());
    return 0;
  }
  std::mt19937_64 rng(seed);
  for (std::uint64_t n = 0; n < runs; ++n) {
    const std::string& base = corpus[rng() % corpus.size()];
    std::string input = mutate(base, rng);
    // About one input in eight has a second mutated seed appended.
    if (rng() % 8 == 0) input += mutate(corpus[rng() % corpus.size()], rng);  // splice two
    runOne(input);
  }
  std::printf("%s: %zu seeds and %llu mutated inputs, no failure\n", kFuzzTargetName, corpus.size(),
              static_cast<unsigned long long>(runs));
  return 0;
}
