#pragma once
// Thirty queries as readers type them into the search section: whole common words, rare
// words, a few remembered words of a hadith, and the prefixes seen while a word is being typed
// (one, two and three letters). Shared by the index and the ranking benchmarks.
#include <array>

namespace nurvel::bench {

inline constexpr std::array<const char*, 30> kRealisticQueries = {
    "الله",        "رسول الله",      "قال",          "الصلاة",     "يوم القيامة", "الناس",
    "صلصلة الجرس", "فيفصم",          "السواك",       "الحياء شعبة", "المنافق",     "الخمر",
    "إنما الأعمال", "لا يؤمن أحدكم", "المسلم من سلم", "الجنة",      "الصدقة",      "عائشة",
    "ال",          "صل",             "قا",           "حد",         "مس",          "ا",
    "الص",         "رسو",            "قال رس",       "من حس",      "الإي",        "كتاب",
};

}  // namespace nurvel::bench
