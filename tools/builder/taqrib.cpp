#include "taqrib.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <set>

#include "core/arabic_norm.h"
#include "verdict_words.h"
#include "vocabulary.h"
#include "text_util.h"

namespace nurvel::builder {
namespace {

bool phraseMatches(const std::vector<std::string>& words, const std::vector<std::string>& f, std::size_t i,
                   bool leadingWaw = false) {
  if (words.empty() || i + words.size() > f.size()) return false;
  for (std::size_t k = 0; k < words.size(); ++k) {
    if (f[i + k] == words[k]) continue;
    // "وشهد بدرا", "وكان": the conjunction glued to the first word.
    if (k == 0 && leadingWaw && f[i].size() == words[0].size() + 2 && startsWith(f[i], "و") &&
        std::string_view(f[i]).substr(2) == words[0])
      continue;
    return false;
  }
  return true;
}

bool anyAt(const std::vector<VerdictPhrase>& list, const std::vector<std::string>& f, std::size_t i, bool leadingWaw) {
  for (const VerdictPhrase& p : list)
    if (phraseMatches(p.words, f, i, leadingWaw)) return true;
  return false;
}

bool afterNameLink(const std::vector<std::string>& f, std::size_t i) {
  const auto& links = verdictWords().nameLinks;
  return i > 0 && std::find(links.begin(), links.end(), f[i - 1]) != links.end();
}

// Whether one of the words that open a verdict worded otherwise (or a description standing
// in its place) stands at f[i], and not as part of a name ("بن شقيق").
bool openerAt(const std::vector<std::string>& f, std::size_t i) {
  return !afterNameLink(f, i) && anyAt(verdictWords().openers, f, i, false) && !anyAt(verdictWords().keeps, f, i, false);
}

// Index of the grade phrase matching at f[i], or -1.
int phraseAt(const std::vector<std::string>& f, std::size_t i) {
  const auto& grades = verdictWords().grades;
  int best = -1;
  std::size_t bestLen = 0;
  for (std::size_t p = 0; p < grades.size(); ++p) {
    const auto& w = grades[p].words;
    if (i + w.size() > f.size()) continue;
    bool ok = true;
    for (std::size_t k = 0; k < w.size() && ok; ++k) ok = f[i + k] == w[k];
    // The longest phrase wins ("مجهول الحال" over "مجهول").
    if (ok && w.size() > bestLen) {
      best = static_cast<int>(p);
      bestLen = w.size();
    }
  }
  return best;
}

struct Ordinal {
  const char* word;
  int rank;
};
const Ordinal kOrdinals[] = {{"الاولي", 1},  {"الثانيه", 2}, {"الثالثه", 3}, {"الرابعه", 4},
                             {"الخامسه", 5}, {"السادسه", 6}, {"السابعه", 7}, {"الثامنه", 8},
                             {"التاسعه", 9}, {"العاشره", 10}, {"الحاديه", 11}};

// Reads a tabaqa phrase after "من" at f[i]; returns the number of words and the rank.
std::size_t tabaqaAt(const std::vector<std::string>& f, std::size_t i, int& rank) {
  if (f[i] != "من") return 0;
  std::size_t j = i + 1;
  std::string modifier;
  // "من كبار العاشرة", "من رؤوس الطبقة الثامنة".
  for (int k = 0; k < 2 && j < f.size(); ++k) {
    if (f[j] == "كبار" || f[j] == "صغار" || f[j] == "اوساط" || f[j] == "اواسط" || f[j] == "اوايل" ||
        f[j] == "رووس") {
      modifier = f[j];
      ++j;
    } else if (f[j] == "الطبقه") {
      ++j;
    }
  }
  if (j >= f.size()) return 0;
  if (f[j] == "الصحابه") {
    // "أدرك ثلاثين من الصحابة", "وسمع من كبار الصحابة", "عن رجل من الصحابة": the companions
    // he met or heard, not his own rank.
    if (i > 0) {
      const std::string& before = f[i - 1];
      if (before == "ثلاثين" || before == "جماعه" || before == "عده" || before == "سمع" || before == "وسمع" ||
          before == "الا" || before == "رجل" || before == "ادرك")
        return 0;
    }
    rank = 1;
    return j + 1 - i;
  }
  if (f[j] == "التابعين" && !modifier.empty()) {
    rank = modifier == "كبار" ? 2 : modifier == "صغار" ? 5 : 3;
    return j + 1 - i;
  }
  for (const Ordinal& o : kOrdinals) {
    if (f[j] != o.word) continue;
    rank = o.rank;
    if (j + 1 < f.size() && (f[j + 1] == "عشره" || f[j + 1] == "عشر")) {
      // "الثانية عشرة" is the twelfth, "الحادية عشرة" the eleventh.
      if (o.rank == 2) rank = 12;
      return j + 2 - i;
    }
    if (o.rank == 11) return 0;  // "الحادية" alone is not a tabaqa
    return j + 1 - i;
  }
  return 0;
}

bool isDeathWordOnly(const std::string& f) {
  return f == "مات" || f == "ماتت" || f == "قتل" || f == "قتلت" || f == "استشهد" || f == "توفي" ||
         f == "توفيت" || f == "ومات" || f == "وماتت";
}

// The man's own death: "توفي أبوه وهو حمل", "مات قبله" speak of another's.
bool deathAt(const std::vector<std::string>& f, std::size_t i) {
  if (!isDeathWordOnly(f[i])) return false;
  const auto& no = verdictWords().notDeath;
  return i + 1 >= f.size() || std::find(no.begin(), no.end(), f[i + 1]) == no.end();
}

// Words of a vocalisation note ("بضم النون", "بفتح المهملة وسكون الواو", "مصغرا") that
// Ibn Hajar puts inside the name to fix its reading.
bool startsNote(const std::string& f) {
  return vocab::noteOpeners().contains(f);
}

// "ال" words that belong to a vocalisation note (letter names, vowel names, "the first").
bool isNoteArticleWord(const std::string& f) {
  return vocab::noteArticleWords().contains(f);
}


// The word without the particles a note glues to it ("والموحدة", "بالمعجمة", "وبعد").
bool isNoteWord(const std::string& f) {
  const auto& v = vocab::noteVocabulary();
  if (v.count(f)) return true;
  std::string w = f;
  if (startsWith(w, "و") && codePoints(w) > 2) {
    w = w.substr(2);
    if (v.count(w)) return true;
  }
  for (std::string_view p : {"بال", "ال", "ب"})
    if (startsWith(w, p) && codePoints(w) > codePoints(p) + 1 && v.count(w.substr(p.size()))) return true;
  return false;
}

// Where a note opens: a word of the note vocabulary with "ب" ("بضم", "بمهملتين", "براء"),
// or one of the words that stand alone ("مصغرا", "كذلك", "آخره معجمة").
bool opensNote(const std::string& f) {
  if (startsNote(f)) return true;
  if (vocab::noteWordsAlone().contains(f)) return true;
  // "بكسرأوله": the vowel glued to the next word by the digitisation.
  for (std::string_view v : {"بكسر", "بفتح", "بضم", "بسكون"})
    if (startsWith(f, v)) return true;
  return startsWith(f, "ب") && isNoteWord(f);
}

bool endsNote(const std::string& f) {
  return vocab::noteEnders().contains(f);
}

// Number of words of one name piece at i: "عبد الله", "أبو بكر", "أبو عبد الله" are one piece.
std::size_t pieceLength(const std::vector<std::string>& f, std::size_t i) {
  if (i >= f.size()) return 0;
  const std::string& w = f[i];
  if (w == "عبد" && i + 1 < f.size() && !endsNote(f[i + 1]) && !startsNote(f[i + 1])) return 2;
  // "عبيد الله", "عطاء الله", "عائذ الله": one name.
  if (i + 1 < f.size() && f[i + 1] == "الله") return 2;
  // "أبي بن كعب": Ubayy, a name of its own, when a father follows.
  if (w == "ابي" && i + 1 < f.size() && (f[i + 1] == "بن" || f[i + 1] == "بنت")) return 1;
  if ((w == "ابو" || w == "ابي" || w == "ابا" || w == "ام" || w == "ذو" || w == "ذي" || w == "ابن") &&
      i + 1 < f.size())
    return f[i + 1] == "عبد" && i + 2 < f.size() ? 3 : 2;
  return 1;
}

bool isNisba(const std::string& f) {
  return startsWith(f, "ال") && f.size() > 6 && !isNoteArticleWord(f) && f != "المعروف" && f != "الملقب";
}

std::string kunyaFrom(const std::vector<std::string>& w, const std::vector<std::string>& f, std::size_t i) {
  std::size_t n = pieceLength(f, i);
  std::string k = f[i] == "ام" ? w[i] : std::string("أبو");
  for (std::size_t j = i + 1; j < i + n; ++j) k += " " + w[j];
  return k;
}

// Strips the preposition "ب" glued to the first word of a shuhra ("بابن عيينة" -> "ابن عيينة").
std::string dropBa(const std::string& word) {
  if (startsWith(word, "ب") && codePoints(word) > 2) return word.substr(2);
  return word;
}

// The name after "المعروف بـ" / "يعرف بـ" at i ("بغندر", "بابن علية", "بأبي الزناد"), or none
// when the words there are no name: a quality ("المشهور بالذكاء"), a place ("بدار أم سلمة"),
// or the man's own name and nasab ("يعرف بأيوب بن خالد بن أبي أيوب"). A name of his own with
// its laqab is one ("بكعب الأحبار", "بيحيى البكاء"); "ابن أبي عتيق", "ابن أخت النمر" are whole.
std::optional<std::string> knownNameAfter(const std::vector<std::string>& w, const std::vector<std::string>& f,
                                          std::size_t i, bool afterMashhur) {
  // "المعروف ب ربيعة الرأي": the preposition stands apart.
  bool apart = f[i] == "ب";
  if (apart) ++i;
  if (i >= f.size()) return std::nullopt;
  std::vector<std::string> one{apart ? f[i] : dropBa(f[i])};
  for (std::size_t k = i + 1; k < f.size(); ++k) one.push_back(f[k]);
  if (vocab::shuhraNonNames().contains(one[0])) return std::nullopt;
  if (afterMashhur && startsWith(one[0], "ال")) return std::nullopt;
  std::size_t m = pieceLength(one, 0);
  if (one[0] == "ابن" && one.size() > 2 && (one[1] == "اخت" || one[1] == "اخي")) m = 3;
  else if (one[0] == "ابن" && one.size() > 2 && (one[1] == "ابي" || one[1] == "ام" || one[1] == "عبد")) m = 1 + pieceLength(one, 1);
  // His own name: only with the laqab that follows it.
  if (m == 1 && one[0] == f[0]) {
    if (one.size() < 2 || !startsWith(one[1], "ال") || !isNisba(one[1])) return std::nullopt;
    m = 2;
  }
  std::vector<std::string> s{apart ? w[i] : dropBa(w[i])};
  for (std::size_t k = i + 1; k < i + m && k < w.size(); ++k) s.push_back(w[k]);
  if (s.size() == 2 && (normalizeArabic(s[0]) == "ابي" || normalizeArabic(s[0]) == "ابا")) s[0] = "أبو";
  return joinWords(s, 0, s.size());
}

// "إمام المغازي", "إمام دار الهجرة": "إمام" with what he led describes the man; his grade
// follows ("إمام المغازي صدوق يدلس").
bool descriptiveAt(const std::vector<std::string>& f, std::size_t i) {
  return f[i] == "امام" && i + 1 < f.size() && (startsWith(f[i + 1], "ال") || f[i + 1] == "دار" || f[i + 1] == "اهل");
}

// The tier of the first real grade word from `from` on, skipping descriptive openings.
// -1 when there is none before `to`.
int tierPhraseIn(const std::vector<std::string>& f, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; ++i) {
    if (descriptiveAt(f, i)) {
      ++i;
      continue;
    }
    int p = phraseAt(f, i);
    if (p >= 0) return p;
  }
  return -1;
}

// The tier of the verdict f[from, to): its first grade phrase, else the first phrase that
// tells a tier without opening a verdict ("وكان ثبتا"); a conclusion Ibn Hajar draws after it
// ("... فترك", "... فسقط حديثه") overrides it. A "متروك" he reports from another critic and
// rejects ("أفرط بن حبان فقال متروك") overrides nothing.
std::string verdictTier(const std::vector<std::string>& f, std::size_t from, std::size_t to) {
  const VerdictWords& v = verdictWords();
  to = std::min(to, f.size());
  std::string tier = "unknown";
  std::size_t at = to;
  int p = tierPhraseIn(f, from, to);
  if (p >= 0) {
    tier = v.grades[static_cast<std::size_t>(p)].tier;
    for (std::size_t i = from; i < to; ++i)
      if (phraseAt(f, i) == p) {
        at = i;
        break;
      }
  } else {
    for (std::size_t i = from; i < to && at == to; ++i)
      for (const VerdictPhrase& t : v.tiers)
        if (phraseMatches(t.words, f, i) && i + t.words.size() <= to) {
          tier = t.tier;
          at = i;
          break;
        }
  }
  if (at == to) return tier;
  for (std::size_t i = at + 1; i < to; ++i)
    for (const VerdictPhrase& t : v.thenOverrides)
      if (phraseMatches(t.words, f, i) && i + t.words.size() <= to) return t.tier;
  return tier;
}

}  // namespace

std::string gradeTierFor(const std::string& gradeAr) {
  std::vector<std::string> f = splitSpaces(normalizeArabic(gradeAr));
  return verdictTier(f, 0, f.size());
}


void analyseTaqribEntry(TaqribEntry& e) {
  std::vector<std::string> w = splitSpaces(e.text);
  std::vector<std::string> f;
  f.reserve(w.size());
  for (const auto& t : w) f.push_back(normalizeArabic(t));

  // Sigla stand at the very end; "تمييز" marks a man listed only to tell him apart. A
  // closing remark on namesakes ("وممن يقال له حصين بن عبد الرحمن أيضا سبعة") may follow them.
  std::size_t end = w.size();
  for (std::size_t i = 2; i < w.size(); ++i)
    if (f[i] == "وممن" && vocab::taqribSigla().count(w[i - 1])) {
      end = i;
      break;
    }
  std::vector<std::string> sigla;
  while (end > 1 && (vocab::taqribSigla().count(w[end - 1]) || f[end - 1] == "تمييز")) {
    if (f[end - 1] != "تمييز") sigla.insert(sigla.begin(), w[end - 1]);
    --end;
  }
  e.sigla = joinWords(sigla, 0, sigla.size());
  // Misprints of the edition in the sigla of men both Sahihs rely on throughout.
  if (e.number == 7456 && e.sigla == "4") e.sigla = "ع";  // al-Walid b. Muslim al-Dimashqi

  std::size_t gradeStart = end;
  int gradePhrase = -1;
  for (std::size_t i = 1; i < end; ++i) {
    if (deathAt(f, i)) break;
    int rank = 0;
    if (tabaqaAt(f, i, rank)) break;
    int p = phraseAt(f, i);
    if (p >= 0) {
      gradeStart = i;
      gradePhrase = p;
      break;
    }
  }
  std::size_t tabaqaIdx = end, tabaqaLen = 0;
  for (std::size_t i = std::min<std::size_t>(1, end); i < end; ++i) {
    int rank = 0;
    if (std::size_t n = tabaqaAt(f, i, rank)) {
      // "من الصحابة" inside a description gives way to a numbered tabaqa later in the entry.
      if (rank == 1 && e.tabaqaRank == 1) continue;
      tabaqaIdx = i;
      tabaqaLen = n;
      e.tabaqaRank = rank;
      e.tabaqaAr = joinWords(w, i + 1, i + n);
      if (rank != 1) break;
    }
  }
  std::size_t deathIdx = end;
  for (std::size_t i = 1; i < end; ++i)
    if (deathAt(f, i)) {
      deathIdx = i;
      break;
    }
  // Ibn Hajar may describe the man before the grade ("القاضي أحد الفقهاء صدوق كثير الخطأ"):
  // the description opens his verdict.
  if (gradePhrase >= 0) {
    for (std::size_t i = 2; i < gradeStart; ++i)
      if (openerAt(f, i)) {
        gradeStart = i;
        break;
      }
  }
  std::size_t nameEnd = std::min({gradeStart, tabaqaIdx, deathIdx, end});
  if (gradePhrase >= 0) {
    std::size_t gradeEnd = end;
    if (tabaqaIdx > gradeStart) gradeEnd = std::min(gradeEnd, tabaqaIdx);
    if (deathIdx > gradeStart) gradeEnd = std::min(gradeEnd, deathIdx);
    // "... وإتقانه وهو من رؤوس الطبقة الرابعة": the "وهو" leads into the tabaqa.
    while (gradeEnd > gradeStart + 1 && (f[gradeEnd - 1] == "وهو" || f[gradeEnd - 1] == "وهي")) --gradeEnd;
    e.gradeAr = joinWords(w, gradeStart, gradeEnd);
    // Ibn Hajar often qualifies the grade after the tabaqa ("صدوق من السابعة خلط بعد احتراق
    // كتبه"): the qualifier is part of his verdict, up to the death.
    if (tabaqaIdx > gradeStart && tabaqaIdx < end && !(deathIdx > gradeStart && deathIdx < tabaqaIdx)) {
      std::size_t after = tabaqaIdx + tabaqaLen;
      std::size_t stop = after;
      while (stop < end && !deathAt(f, stop)) ++stop;
      if (after < stop) *e.gradeAr += " " + joinWords(w, after, stop);
    }
    // The tier follows the first real grade word: "إمام المغازي صدوق يدلس" is saduq.
    std::vector<std::string> gf = splitSpaces(normalizeArabic(*e.gradeAr));
    e.gradeTier = verdictTier(gf, 0, gf.size());
  }
  // Ibn Hajar gives every later narrator a tabaqa; the great companions he describes
  // without the word "صحابي" (Abu Bakr, 'Umar, 'Ali, Ibn 'Abbas ...). An entry with neither
  // grade nor tabaqa that speaks of companionship is a companion of the first tabaqa.
  if (gradePhrase < 0 && e.tabaqaRank <= 1) {
    std::string folded = " " + joinWords(f, 0, end) + " ";
    for (std::size_t i = 1; i < end && e.gradeTier != "sahabi"; ++i)
      if (anyAt(verdictWords().companionMarks, f, i, true)) e.gradeTier = "sahabi";
    // Born in the Prophet's lifetime, or a man reporting from an unnamed companion: Ibn Hajar
    // does not count him among them.
    if (folded.find(" ولد في حياه النبي ") != std::string::npos || folded.find(" ولد علي عهد النبي ") != std::string::npos ||
        folded.find(" كبار التابعين ") != std::string::npos || folded.find(" عن رجل من الصحابه ") != std::string::npos) {
      e.gradeTier = "unknown";
      // Born in his lifetime, these are of the great Successors.
      if (folded.find(" عن رجل من الصحابه ") == std::string::npos) {
        e.tabaqaRank = 2;
        e.tabaqaAr = "الثانية";
      }
    }
    if (e.gradeTier == "sahabi") {
      // His description of the companion ("له ولأبيه صحبة", "مشهور من أعيان الصحابة شهد
      // بدرا") is not part of the name: the name ends where it starts, and the description
      // stands in place of a grade.
      // A companion's description runs to his death; "من الصحابة" inside it is part of it
      // ("وهو أحد المكثرين من الصحابة والعبادلة").
      std::size_t stop = e.tabaqaRank == 1 ? end : std::min({tabaqaIdx, end});
      for (std::size_t i = 1; i < stop; ++i) {
        if (deathAt(f, i)) {
          stop = i;
          break;
        }
      }
      for (std::size_t i = 2; i < stop; ++i) {
        const std::string& t = f[i];
        bool next2Suhba = (i + 1 < stop && f[i + 1] == "صحبه") || (i + 2 < stop && f[i + 2] == "صحبه");
        if ((t == "له" && next2Suhba) ||
            (!afterNameLink(f, i) && anyAt(verdictWords().companionOpeners, f, i, true))) {
          gradeStart = i;
          break;
        }
      }
      // "وولي الخلافة تسع سنين إلى أن قتل ...": the death words close the description.
      if (stop >= gradeStart + 3 && f[stop - 2] == "الي" && f[stop - 1] == "ان") stop -= 2;
      if (gradeStart < stop) {
        e.gradeAr = joinWords(w, gradeStart, stop);
        nameEnd = std::min(nameEnd, gradeStart);
      }
    }
  }
  // No verdict in the usual words: one reported from another critic or worded otherwise
  // ("وثقه النسائي", "ضعفه الأزدي", "لا تعرف") is his verdict all the same, not part of the name.
  if (gradePhrase < 0 && !e.gradeAr) {
    for (std::size_t i = 2; i < nameEnd; ++i) {
      if (openerAt(f, i)) {
        std::size_t stop = nameEnd;
        while (stop > i + 1 && (f[stop - 1] == "وهو" || f[stop - 1] == "وهي")) --stop;
        e.gradeAr = joinWords(w, i, stop);
        if (e.gradeTier != "sahabi") e.gradeTier = verdictTier(f, i, stop);
        nameEnd = i;
        break;
      }
    }
  }
  // A companion Ibn Hajar places by his tabaqa alone ("من صغار الصحابة لها حديث"): those
  // words are what he says of him.
  if (!e.gradeAr && e.tabaqaRank == 1 && tabaqaIdx < end) {
    std::size_t stop = tabaqaIdx;
    while (stop < end && !deathAt(f, stop)) ++stop;
    e.gradeAr = joinWords(w, tabaqaIdx, stop);
    e.gradeTier = "sahabi";
  }
  // Still none: Ibn Hajar put it after the tabaqa ("من صغار العاشرة صدوق", "من الثامنة وثقه
  // الجمهور"); it runs to the death.
  if (!e.gradeAr && tabaqaIdx < end) {
    std::size_t after = tabaqaIdx + tabaqaLen;
    std::size_t stop = after;
    while (stop < end && !deathAt(f, stop)) ++stop;
    for (std::size_t i = after; i < stop; ++i) {
      if (phraseAt(f, i) >= 0 || openerAt(f, i)) {
        e.gradeAr = joinWords(w, i, stop);
        if (e.gradeTier != "sahabi") e.gradeTier = verdictTier(f, i, stop);
        break;
      }
    }
  }
  if (!e.tabaqaRank && e.gradeTier == "sahabi") e.tabaqaRank = 1;
  // A mukhadram lived in the Jahiliyya and in Islam without meeting the Prophet: Ibn Hajar
  // counts such men among the great Successors, his second tabaqa.
  if (!e.tabaqaRank && e.gradeAr && normalizeArabic(*e.gradeAr).find("مخضرم") != std::string::npos) {
    e.tabaqaRank = 2;
    e.tabaqaAr = "الثانية";
  }

  // Death year. Ibn Hajar leaves out the century and lets the tabaqa tell it: tabaqat 1-2
  // died before 100, 3-8 in the second century, 9-12 in the third.
  if (deathIdx < end) {
    std::size_t i = deathIdx + 1;
    std::string qualifier;
    for (std::size_t k = 0; k < 4 && i < end; ++k) {
      if (f[i] == "سنه") {
        ++i;
        break;
      }
      if (f[i] == "بعد" || f[i] == "قبل") {
        qualifier = w[i];
        ++i;
        if (i < end && f[i] == "سنه") ++i;
        break;
      }
      ++i;
    }
    std::size_t used = 0;
    if (i < end) {
      if (auto n = parseArabicNumberWords(f, i, &used)) {
        int year = n->value;
        bool known = n->hasHundreds;
        // "مات سنة سبع وقيل سنة ثمان وقيل تسع وخمسين": the tens named last belong to
        // every alternative.
        if (!known && year < 10) {
          for (std::size_t k = i + used; k < std::min(end, i + used + 10); ++k) {
            std::size_t u2 = 0;
            auto later = parseArabicNumberWords(f, k, &u2);
            if (!later && startsWith(f[k], "و")) {
              std::vector<std::string> one{f[k].substr(2)};
              later = parseArabicNumberWords(one, 0, &u2);
            }
            if (later && later->value >= 20 && later->value < 100) {
              year += later->value / 10 * 10;
              break;
            }
            if (later && later->value >= 10) break;
          }
        }
        if (!known && e.tabaqaRank) {
          // The tabaqat straddle the centuries at their edges: a man of the third died
          // between about 80 and 130 ('Urwa in 94), of the ninth between about 180 and 230
          // ('Abd Allah b. Numayr in 199).
          int r = *e.tabaqaRank;
          int century = r <= 2 ? 0 : r <= 8 ? 100 : 200;
          if (r == 3 && year >= 70) century = 0;
          if (r == 9 && year >= 60) century = 100;
          year += century;
          known = true;
        }
        if (known && year > 0 && year < 1000) {
          e.deathHijriNum = year;
          e.deathHijri = (qualifier.empty() ? "" : qualifier + " ") + std::to_string(year);
        } else {
          e.deathHijri = joinWords(w, deathIdx, i + used);
        }
      } else if (f[i] == "بضع") {
        e.deathHijri = joinWords(w, deathIdx, std::min(end, i + 2));
      }
    }
  }

  // The name part: drop vocalisation notes, keep everything else as Ibn Hajar wrote it.
  std::vector<std::string> nw, nf;
  for (std::size_t i = 0; i < nameEnd;) {
    if (i > 0 && opensNote(f[i])) {
      // The note goes as a whole phrase, as far as its own vocabulary goes, and no further:
      // "بالمعجمة مصغرا كان أول مولود" keeps "كان أول مولود".
      bool weight = f[i] == "بوزن" || f[i] == "وزن" || f[i] == "بلفظ" || f[i] == "باسم" || f[i] == "تصغير";
      ++i;
      if (weight && i < nameEnd) ++i;  // "بوزن جعفر": the model word is part of the note
      auto inNote = [&](std::size_t k) {
        return k < nameEnd && !endsNote(f[k]) && f[k] != "المعروف" && (isNoteWord(f[k]) || isNoteArticleWord(f[k]));
      };
      for (;;) {
        if (inNote(i)) {
          ++i;
        } else if (i + 1 < nameEnd && inNote(i + 1) &&
                   (f[i] == "وقيل" || f[i] == "ويقال" || f[i] == "او" || f[i] == "في" || f[i] == "من" || f[i] == "وقد")) {
          // "وقيل موحدة", "في أول اسم أبيه", "من تحت": the note goes on.
          i += 2;
        } else {
          break;
        }
      }
      // "باسم الحيوان المعروف": the well-known animal, not a shuhra.
      if (i < nameEnd && f[i] == "المعروف" && f[i - 1] == "الحيوان") ++i;
      continue;
    }
    if (!f[i].empty() || w[i] == "-") {
      nw.push_back(w[i]);
      nf.push_back(f[i]);
    }
    ++i;
  }
  while (nw.size() > 1 && (nf.back() == "اخر" || nf.back() == "ايضا" || nf.back() == "وهو" || nf.back() == "يقال" ||
                           nf.back() == "ويقال" || nf.back() == "قيل" || nf.back() == "وقيل")) {
    nw.pop_back();
    nf.pop_back();
  }
  if (nw.empty()) {
    nw.push_back(w.empty() ? std::string() : w[0]);
    nf.push_back(f.empty() ? std::string() : f[0]);
  }
  e.nameAr = joinWords(nw, 0, nw.size());

  // Display name: the first name piece, the father ("بن إبراهيم") and the first nisba.
  std::vector<std::string> disp;
  std::size_t i = 0;
  std::size_t n = pieceLength(nf, 0);
  for (std::size_t k = 0; k < n; ++k) disp.push_back(nw[k]);
  i = n;
  if (i + 1 < nw.size() && (nf[i] == "بن" || nf[i] == "بنت")) {
    std::size_t m = pieceLength(nf, i + 1);
    for (std::size_t k = i; k < i + 1 + m; ++k) disp.push_back(nw[k]);
    i += 1 + m;
  }
  while (i + 1 < nw.size() && nf[i] == "بن") i += 1 + pieceLength(nf, i + 1);
  if (i < nw.size() && isNisba(nf[i])) disp.push_back(nw[i]);
  e.displayNameAr = joinWords(disp, 0, disp.size());
  // A man Ibn Hajar knows only as someone's son or nephew ("بن أخي الحارث الأعور", "ابن
  // عابس"): "بن" alone names nobody; he goes by the words that say whose.
  if (nf[0] == "بن" || nf[0] == "ابن" || nf[0] == "بنت") {
    std::size_t n = 1;
    while (n < std::min<std::size_t>(nw.size(), 4) && nf[n] != "عن" && nf[n] != "وعنه" && nf[n] != "وعنها") ++n;
    e.displayNameAr = joinWords(nw, 0, n);
  }

  // Nasab: the chain of "بن ..." after the first piece.
  std::size_t first = pieceLength(nf, 0);
  if (first < nf.size() && (nf[first] == "بن" || nf[first] == "بنت")) {
    std::size_t j = first;
    while (j + 1 < nf.size() && (nf[j] == "بن" || nf[j] == "بنت")) j += 1 + pieceLength(nf, j + 1);
    e.nasabAr = joinWords(nw, first, j);
  }

  for (std::size_t j = 0; j < nf.size(); ++j) {
    const std::string& t = nf[j];
    bool afterBin = j > 0 && (nf[j - 1] == "بن" || nf[j - 1] == "بنت" || nf[j - 1] == "ابن" ||
                              nf[j - 1] == "مولي" || nf[j - 1] == "اخو" || nf[j - 1] == "والد");
    if (!e.kunyaAr && (t == "ابو" || t == "ام") && !afterBin && j + 1 < nf.size() &&
        !(t == "ام" && nf[j + 1] == "المومنين")) {
      e.kunyaAr = kunyaFrom(nw, nf, j);
    } else if (!e.kunyaAr && t == "يكني" && j + 1 < nf.size() && (nf[j + 1] == "ابا" || nf[j + 1] == "ام")) {
      e.kunyaAr = kunyaFrom(nw, nf, j + 1);
    } else if (!e.laqabAr && (t == "لقبه" || t == "يلقب" || t == "الملقب") && j + 1 < nf.size()) {
      std::size_t m = pieceLength(nf, j + 1);
      std::string l = dropBa(nw[j + 1]);
      for (std::size_t k = j + 2; k < j + 1 + m; ++k) l += " " + nw[k];
      e.laqabAr = l;
    } else if (!e.shuhraAr && (t == "المعروف" || t == "يعرف" || t == "ويعرف" || t == "المشهور") &&
               j + 1 < nf.size() && startsWith(nf[j + 1], "ب")) {
      e.shuhraAr = knownNameAfter(nw, nf, j + 1, t == "المشهور");
    } else if (!e.cityAr && (t == "نزيل" || t == "نزل") && j + 1 < nf.size()) {
      e.cityAr = nw[j + 1];
    }
  }
  if (!e.kunyaAr && (nf[0] == "ابو" || nf[0] == "ام") && nf.size() > 1) e.kunyaAr = kunyaFrom(nw, nf, 0);
  // "مشهور بكنيته", "وهو بكنيته أشهر": known by his kunya, with the nisba that follows it.
  std::string folded = " " + joinWords(f, 0, end) + " ";
  if (!e.shuhraAr && e.kunyaAr &&
      (folded.find(" مشهور بكنيته ") != std::string::npos || folded.find(" بكنيته اشهر ") != std::string::npos))
    e.shuhraAr = *e.kunyaAr;
  (void)tabaqaLen;
}

TaqribFile parseTaqrib(const std::string& text, const std::string& fileLabel, BuildReport& report) {
  TaqribFile out;
  enum class Kind { None, Entry, Alias };
  Kind kind = Kind::None;
  std::string cur;
  std::size_t curLine = 0;
  int curNumber = 0;
  bool curFemale = false;
  auto flush = [&]() {
    std::string t = collapseSpaces(stripOpenItiMarkers(cur));
    // The page-column separator " | " of the print carries no meaning here.
    std::string clean;
    for (char c : t)
      if (c != '|') clean.push_back(c);
    t = collapseSpaces(clean);
    if (kind == Kind::Entry) {
      TaqribEntry e;
      e.number = curNumber;
      e.female = curFemale;
      e.line = curLine;
      e.text = t;
      if (t.empty()) {
        report.skipped(fileLabel, curLine, "Taqrib entry without text");
      } else {
        analyseTaqribEntry(e);
        out.entries.push_back(std::move(e));
      }
    } else if (kind == Kind::Alias && !t.empty()) {
      out.aliases.push_back({curLine, t});
    }
    kind = Kind::None;
    cur.clear();
  };
  std::size_t lineNo = 0;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t nl = text.find('\n', pos);
    if (nl == std::string::npos) nl = text.size();
    std::string_view line(text.data() + pos, nl - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++lineNo;
    pos = nl + 1;
    if (startsWith(line, "### $")) {
      flush();
      std::string_view rest = line.substr(5);
      if (startsWith(rest, "$$")) {
        kind = Kind::Alias;
        cur = std::string(rest.substr(2));
      } else {
        curFemale = startsWith(rest, "$");
        if (curFemale) rest.remove_prefix(1);
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
        std::size_t k = 0;
        int num = 0;
        while (k < rest.size() && rest[k] >= '0' && rest[k] <= '9') num = num * 10 + (rest[k++] - '0');
        if (k == 0) {
          report.skipped(fileLabel, lineNo, "Taqrib entry head without a number");
          continue;
        }
        kind = Kind::Entry;
        curNumber = num;
        cur = std::string(rest.substr(k));
      }
      curLine = lineNo;
    } else if (startsWith(line, "~~")) {
      if (kind != Kind::None) cur += " " + std::string(line.substr(2));
    } else if (startsWith(line, "#")) {
      flush();
    }
    if (nl == text.size()) break;
  }
  flush();
  return out;
}

}  // namespace nurvel::builder
