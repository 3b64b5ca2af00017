#pragma once
// A generated database the size of the real one (about 50,000 hadiths of realistic length,
// 25,000 narrators, 10,000 lexicon entries), for the data benchmarks. Words follow a Zipf-like
// distribution, a share of the texts is fully vocalised, and the full-text tables hold the
// text folded by normalizeArabic, as the real builder writes them.
#include <cstddef>
#include <filesystem>
#include <string>

namespace nurvel::bench {

struct LargeDatabaseSize {
  std::size_t hadiths = 50000;
  std::size_t narrators = 25000;
  std::size_t entries = 10000;
};

// Writes the database to `path` unless a complete one of the same generation is already
// there. Returns true when it generated the file.
bool ensureLargeDatabase(const std::filesystem::path& path, const LargeDatabaseSize& size = {});

// The word of the generated vocabulary at frequency rank `rank` (0 is the most frequent).
std::string vocabularyWord(std::size_t rank);

// A vocalised Arabic text of about `bytes` bytes, made from the same vocabulary.
std::string vocalisedText(std::size_t bytes, unsigned seed);

}  // namespace nurvel::bench
