#pragma once
// Narrator ids. They are stable across builds because they derive from numbers of the
// printed sources, not from load order:
//   1        the Prophet ﷺ (grade tier "prophet")
//   2, 3, 4  the compilers al-Bukhari, Muslim and al-Nawawi (grade tier "compiler")
//   100 + N  the entry numbered N in Ibn Hajar's Taqrib al-Tahdhib (external_id "taqrib:N";
//            men are numbered 1..8524, the women's entries continue from 8525)
//   20000 + N a second entry printed with the same number N (a different person; when the
//            number after its predecessor is free it takes that number instead)
// Ids 5..99 are kept free for further fixed persons.
#include <cstdint>

namespace nurvel::builder {

inline constexpr std::int64_t kProphetNarratorId = 1;
inline constexpr std::int64_t kBukhariCompilerId = 2;
inline constexpr std::int64_t kMuslimCompilerId = 3;
inline constexpr std::int64_t kNawawiCompilerId = 4;
inline constexpr std::int64_t kTaqribIdOffset = 100;

inline constexpr std::int64_t kTaqribRepeatIdOffset = 20000;

inline constexpr std::int64_t narratorIdForTaqrib(int number, bool repeated = false) {
  return (repeated ? kTaqribRepeatIdOffset : kTaqribIdOffset) + number;
}

// Hadith and book ids are stable too: the collection id times a large base plus the
// position in reading order, so bookmarks survive a rebuild from the same sources.
inline constexpr std::int64_t kHadithIdBase = 100000;
inline constexpr std::int64_t kBookIdBase = 1000;

}  // namespace nurvel::builder
