#include "isnad/isnad_resolver.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <stdexcept>

#include "core/arabic_norm.h"
#include "vocabulary.h"

namespace nurvel::isnad {
namespace {

namespace vocab = builder::vocab;

std::string joinTokens(const std::vector<std::string>& t) {
  std::string s;
  for (const auto& w : t) {
    if (!s.empty()) s += ' ';
    s += w;
  }
  return s;
}

std::int64_t pairKey(int a, int b) { return (static_cast<std::int64_t>(a) << 32) | static_cast<std::uint32_t>(b); }

// Visits every mention of every chain from level `fromLevel` up: f(hadith, chain, level,
// index in the level, its slot).
template <class F>
void forEachMention(std::vector<HadithWork>& work, size_t fromLevel, F&& f) {
  for (HadithWork& h : work)
    for (size_t c = 0; c < h.slots.size(); ++c)
      for (size_t L = fromLevel; L < h.slots[c].size(); ++L)
        for (size_t k = 0; k < h.slots[c][L].size(); ++k) f(h, c, L, k, h.slots[c][L][k]);
}

// The slot's man is settled, when the chain still allows him.
bool settleOn(Slot& s, int man) {
  if (man < 0 || std::find(s.cands.begin(), s.cands.end(), man) == s.cands.end()) return false;
  s.resolved = man;
  s.cands = {man};
  return true;
}

int rankOf(const NarratorEntry& e) { return e.rank; }

// The resolver's tuning, by name. Tabaqat are Ibn Hajar's twelve generations.
constexpr int kMaxTabaqaGap = 6;                 // a teacher at most this many tabaqat above his student
constexpr int kLastTabaqaMeetingCompanions = 5;  // from the sixth on nobody met a companion
constexpr int kMaxYearsOutlivingTeacher = 100;    // years a student may die after his teacher ...
constexpr int kMinTabaqaGapOutlivingTeacher = 4;  // ... checked when he stands this many tabaqat below
// The tabaqat of a compiler's own teachers: 8 to 11 for the Sahihs, 9 to 12 for the Sunan,
// whose compilers are younger (Ibn Hajar's twelfth tabaqa is their youngest teachers), and 3
// to 6 for Malik, who heard Nafi', al-Zuhri and Yahya b. Sa'id.
int compilerTeacherFirstTabaqa(int collection) { return collection == 8 ? 3 : collection >= 4 ? 9 : 8; }
int compilerTeacherLastTabaqa(int collection) { return collection == 8 ? 6 : collection >= 4 ? 12 : 11; }
constexpr std::size_t kMaxCandidatesToWeigh = 30;  // a neighbour open among more tells nothing
constexpr int kAttestedCap = 10;         // chains of the corpus counted for a pair, at most
constexpr int kTahdhibLinkWeight = 3;    // what Tahdhib's lists naming the pair weigh
constexpr int kClearMinStrength = 2;     // support needed for a clear choice (one chain may be a guess)
constexpr int kDominantMinStrength = 6;  // support needed to win among rivals on as many sides ...
constexpr int kDominanceRatio = 4;       // ... and how many times the best rival's
constexpr std::size_t kPairMaxCandidates = 12;  // two open neighbours weighed together, at most
constexpr int kMaxRounds = 12;           // rounds of the passes before they stop deciding anything

// al-Bukhari's oldest teachers died in 212-215, Muslim's from 221 ('Abd Allah b. Numayr,
// d. 199, is his teachers' teacher; his son Muhammad is Muslim's "ابن نمير").
// The Sunan's compilers heard men who died from about 220 (Abu Dawud's al-Qa'nabi, 221).
int earliestTeacherDeath(int collection) {
  return collection == 1 ? 205 : collection == 2 ? 215 : collection >= 4 && collection <= 7 ? 210 : 0;
}

}  // namespace

// ---- Tahdhib ---------------------------------------------------------------------------

void TahdhibLinks::add(int narrator, std::string teachers, std::string students) {
  texts_[narrator] = {" " + teachers + " ", " " + students + " "};
}

void TahdhibLinks::finish(const NarratorIndex& index) {
  keys_.assign(index.size(), {});
  // How many narrators carry a nisba, or a kunya together with a nisba: only a rare one
  // names a man in a list on its own ("والثوري", "وأبي إسحاق السبيعي").
  std::unordered_map<std::string, int> nisbaCount, kunyaNisbaCount, fatherCount;
  for (int i = 0; i < index.size(); ++i) {
    std::set<std::string> n, kn, fa;
    for (const NameParts& f : index.at(i).forms) {
      if (!f.ancestors.empty()) fa.insert(f.ancestors[0]);
    }
    for (auto& x : fa) ++fatherCount[x];
    for (const NameParts& f : index.at(i).forms)
      for (const auto& ni : f.nisbas) {
        n.insert(ni);
        for (const auto& k : f.kunyas) kn.insert(k + " " + ni);
      }
    for (auto& x : n) ++nisbaCount[x];
    for (auto& x : kn) ++kunyaNisbaCount[x];
  }
  // The lists write a father's kunya in the genitive ("بن أبي عمر").
  auto genitive = [](const std::string& unit) {
    return unit.rfind("ابو ", 0) == 0 ? "ابي " + unit.substr(7) : unit;
  };
  for (int i = 0; i < index.size(); ++i) {
    std::set<std::string> k;
    // Every key also with the conjunction glued to it: the lists run "فلان وفلان وفلان".
    auto put = [&](const std::string& words) {
      k.insert(" " + words + " ");
      k.insert(" و" + words + " ");
    };
    bool kunyaName = !index.at(i).forms.empty() && index.at(i).forms.front().ism.empty();
    // A man known by his name alone ("نافع مولى ابن عمر", "عكرمة"): the name, when the list
    // does not go on with a father (that is another man). Marked for names().
    bool bare = !kunyaName && !index.at(i).forms.empty();
    for (const NameParts& f : index.at(i).forms) bare = bare && f.ancestors.empty();
    if (bare) {
      const std::string& ism = index.at(i).forms.front().ism;
      k.insert("\x01 " + ism + " ");
      k.insert("\x01 و" + ism + " ");
    }
    for (const NameParts& f : index.at(i).forms) {
      if (!f.ism.empty() && !f.ancestors.empty()) {
        std::string a = genitive(f.ancestors[0]);
        put(f.ism + " بن " + a);
        put(f.ism + " ابن " + a);
        // "ابن المبارك", "ابن عيينة": the father alone names the son in the lists, but only
        // a rare father: "مولى ابن عمر" does not name every son of an 'Umar.
        if (!f.daughter && fatherCount[f.ancestors[0]] <= 3) put("ابن " + a);
      }
      if (f.ism.empty() && !f.kunyas.empty() && kunyaName) {
        const std::string& ab = f.kunyas[0];
        put(ab);
        put(genitive(ab));
      }
      for (const auto& kun : f.kunyas)
        for (const auto& ni : f.nisbas)
          if (kunyaNisbaCount[kun + " " + ni] == 1) {
            put(kun + " " + ni);
            put(genitive(kun) + " " + ni);
          }
      for (const auto& ni : f.nisbas)
        if (nisbaCount[ni] <= 2) put(ni);
    }
    keys_[i].assign(k.begin(), k.end());
  }
}

bool TahdhibLinks::names(const std::string& text, int narrator) const {
  for (const std::string& k : keys_[narrator]) {
    if (k[0] != '\x01') {
      if (text.find(k) != std::string::npos) return true;
      continue;
    }
    std::string_view key = std::string_view(k).substr(1);
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
      std::string_view rest = std::string_view(text).substr(at + key.size());
      if (rest.rfind("بن ", 0) != 0 && rest.rfind("ابن ", 0) != 0 && rest.rfind("بنت ", 0) != 0) return true;
    }
  }
  return false;
}

bool TahdhibLinks::linked(int teacher, int student) const {
  if (texts_.empty()) return false;
  auto key = pairKey(teacher, student);
  auto c = cache_.find(key);
  if (c != cache_.end()) return c->second;
  bool r = false;
  if (auto s = texts_.find(student); s != texts_.end() && names(s->second.first, teacher)) r = true;
  if (!r)
    if (auto t = texts_.find(teacher); t != texts_.end() && names(t->second.second, student)) r = true;
  cache_[key] = r;
  return r;
}

// ---- Resolver --------------------------------------------------------------------------

Resolver::Resolver(const NarratorIndex& index, const TahdhibLinks& links) : index_(index), links_(links) {
  // NURVEL_ISNAD_DEBUG=<hadith id> prints the evidence weighed for that hadith's mentions.
  if (const char* d = std::getenv("NURVEL_ISNAD_DEBUG"); d && *d) debugHadith_ = std::atoll(d);
  // The tables are compared with folded mentions: an entry in another form could never match.
  vocab::requireFolded();
  for (const auto& [said, meant] : vocab::famousNames()) {
    std::vector<int> c;
    for (int i : index_.byPrefix(normalizeArabic(meant)))
      if (index_.at(i).inBukhari || index_.at(i).inMuslim) c.push_back(i);
    if (c.size() == 1) famous_[said] = c[0];
    else if (debugHadith_ >= 0) std::fprintf(stderr, "famous name %s: %zu narrators\n", said, c.size());
  }
  // Companions a lead-in of Riyad al-Salihin names by a short name: the famous bearer.
  for (const auto& [said, meant] : vocab::leadInNames()) {
    std::vector<int> c;
    for (int i : index_.byPrefix(normalizeArabic(meant)))
      if (index_.at(i).sahabi()) c.push_back(i);
    if (c.size() == 1) leadInFamous_[said] = c[0];
    else if (debugHadith_ >= 0) std::fprintf(stderr, "lead-in name %s: %zu narrators\n", said, c.size());
  }
  std::unordered_map<int, int> byTaqrib;
  for (int i = 0; i < index_.size(); ++i)
    if (index_.at(i).taqrib) byTaqrib.emplace(index_.at(i).taqrib, i);
  for (const vocab::Usage& u : vocab::usages()) {
    auto t = byTaqrib.find(u.teacher);
    int student = u.student <= 2 ? -u.student : -3;
    if (u.student > 2)
      if (auto s = byTaqrib.find(u.student); s != byTaqrib.end()) student = s->second;
    if (t == byTaqrib.end() || student == -3) continue;
    usage_[std::to_string(student) + "|" + u.said] = t->second;
    if (student >= 0) namedPairs_.emplace(student, t->second);
  }
  for (const vocab::FamilyReading& r : vocab::familyReadings()) {
    auto son = byTaqrib.find(r.son);
    auto g = byTaqrib.find(r.grandfather);
    if (son != byTaqrib.end() && g != byTaqrib.end()) familyGrandfather_[son->second] = g->second;
  }
  for (const vocab::CompilerUsage& u : vocab::compilerUsages())
    if (auto t = byTaqrib.find(u.teacher); t != byTaqrib.end()) usage_[std::to_string(-u.collection) + "|" + u.said] = t->second;
  for (const vocab::UsageBySaid& u : vocab::usagesBySaid())
    if (auto m = byTaqrib.find(u.meant); m != byTaqrib.end())
      usageAbove_[std::to_string(u.collection) + "|" + u.said + "|w:" + u.saidAbove] = m->second;
  for (const vocab::UsageByTeacher& u : vocab::usagesByTeacher()) {
    auto a = byTaqrib.find(u.teacherAbove);
    auto m = byTaqrib.find(u.meant);
    if (a == byTaqrib.end() || m == byTaqrib.end()) continue;
    if (u.collection == 0) underTeacher_[std::string(u.said) + "|" + std::to_string(a->second)] = m->second;
    else usageAbove_[std::to_string(u.collection) + "|" + u.said + "|" + std::to_string(a->second)] = m->second;
  }
}

void Resolver::addNamesakeRules(const std::vector<NamesakeRule>& rules) {
  std::unordered_map<int, int> byTaqrib;
  for (int i = 0; i < index_.size(); ++i)
    if (index_.at(i).taqrib) byTaqrib.emplace(index_.at(i).taqrib, i);
  for (const NamesakeRule& r : rules) {
    auto a = byTaqrib.find(r.anchor), m = byTaqrib.find(r.meant);
    if (a == byTaqrib.end() || m == byTaqrib.end()) continue;
    if (r.kind == NamesakeRule::Kind::Student) {
      namesakeByStudent_[std::to_string(a->second) + "|" + r.said] = m->second;
      namedPairs_.emplace(a->second, m->second);
    } else {
      namesakeByTeacher_[r.said + "|" + std::to_string(a->second)] = m->second;
      namedPairs_.emplace(m->second, a->second);
    }
  }
}

int Resolver::usageFor(int student, int collection, const std::vector<std::string>& tokens) const {
  if (usage_.empty()) return -1;
  int key = student >= 0 ? student : -collection;
  auto it = usage_.find(std::to_string(key) + "|" + joinTokens(tokens));
  return it == usage_.end() ? -1 : it->second;
}

std::vector<int> Resolver::staticCandidates(const Mention& m, int collection) const {
  if (m.relation != Relation::None || m.tokens.empty()) return {};
  std::string key = std::to_string(collection) + "|" + joinTokens(m.tokens);
  for (const auto& a : m.altForms) key += "|" + joinTokens(a);
  auto it = memo_.find(key);
  if (it != memo_.end()) return it->second;
  // Narrators of the collection first; those it quotes only in suspended chains ("خت") or in
  // the introduction ("مق") only when no other fits.
  auto inBook = [&](int i) {
    const NarratorEntry& e = index_.at(i);
    switch (collection) {
      case 1: return e.inBukhari;
      case 2: return e.inMuslim;
      case 4: return e.inAbuDawud;
      case 5: return e.inTirmidhi;
      case 6: return e.inNasai;
      case 7: return e.inIbnMajah;
      default: return e.inBukhari || e.inMuslim || e.inAbuDawud || e.inTirmidhi || e.inNasai || e.inIbnMajah || e.sahabi();
    }
  };
  auto secondary = [&](int i) {
    const NarratorEntry& e = index_.at(i);
    return collection == 1 ? e.bukhariTaliq : collection == 2 ? e.muslimIntro : false;
  };
  auto lookup = [&](const std::vector<std::string>& t) {
    int inScore = -1, allScore = -1;
    std::vector<int> r = index_.match(t, inBook, &inScore);
    if (r.empty()) return index_.match(t, secondary);
    // "الحسين بن الوليد" fits al-Husayn b. al-Walid exactly, who is not of this book, and
    // al-Husayn b. 'Ali b. al-Walid of the book only through his grandfather: the chain
    // names the other man (an addition of the book's transmitter, say), not ours.
    // Only a man of about the same generation counts: "إسحاق بن يزيد", al-Bukhari's
    // al-Faradisi named after his grandfather, is not al-Hudhali of the sixth tabaqa.
    std::vector<int> outside = index_.match(t, [](int) { return true; }, &allScore);
    if (allScore > inScore && std::find(t.begin(), t.end(), "بن") != t.end())
      for (int o : outside)
        for (int x : r) {
          int ro = index_.at(o).rank, rx = index_.at(x).rank;
          if (!ro || !rx || std::abs(ro - rx) <= 2) return std::vector<int>{};
        }
    return r;
  };
  std::vector<int> c = lookup(m.tokens);
  for (const auto& a : m.altForms) {
    std::vector<int> d = lookup(a);
    if (d.empty()) continue;
    if (c.empty()) {
      c = d;
      continue;
    }
    std::vector<int> both;
    std::set_intersection(c.begin(), c.end(), d.begin(), d.end(), std::back_inserter(both));
    if (!both.empty()) {
      c = both;
      continue;
    }
    // The two forms name different men ("أبو خيثمة، زهير بن حرب" where the Taqrib writes
    // "أبو خثيمة"): the form with a father names him more surely than a kunya or a bare name.
    // A daughter's line counts as much ("جدامة بنت وهب، الأسدية").
    auto nasab = [](const std::vector<std::string>& t) {
      return std::find(t.begin(), t.end(), "بن") != t.end() || std::find(t.begin(), t.end(), "بنت") != t.end();
    };
    bool mainNasab = nasab(m.tokens);
    bool altNasab = nasab(a);
    if (altNasab && !mainNasab) c = d;
    else if (altNasab == mainNasab) {
      c.insert(c.end(), d.begin(), d.end());
      std::sort(c.begin(), c.end());
      c.erase(std::unique(c.begin(), c.end()), c.end());
    }
  }
  memo_[key] = c;
  return c;
}

// "عن أبيه": the father is the student's first ancestor, named with the rest of the line.
std::vector<int> Resolver::relationCandidates(const Mention& m, int student, int collection) const {
  if (student < 0 || index_.at(student).forms.empty()) return {};
  const NameParts& f = index_.at(student).forms.front();
  size_t skip = m.relation == Relation::Father ? 0 : m.relation == Relation::Grandfather ? 1 : 99;
  if (f.ancestors.size() <= skip) return {};
  std::vector<std::string> t;
  for (size_t k = skip; k < f.ancestors.size() && k < skip + 3; ++k) {
    if (k > skip) t.push_back("بن");
    for (auto& w : splitNormalizedTokens(f.ancestors[k])) t.push_back(w);
  }
  // A father named by one word or kunya ("أبو صالح") is told from his namesakes by the
  // family's nisba ("السمان", "القطان").
  if (f.ancestors.size() == skip + 1)
    for (const auto& n : f.nisbas)
      if (n != f.ism) t.push_back(n);
  Mention q;
  q.tokens = t;
  // Namesake fathers ("حكيم بن معاوية" is al-Qushayri, al-Ziyadi and al-Numayri): the one
  // whose entry says he is this son's father ("والد بهز").
  auto namedFather = [&](std::vector<int> c) {
    std::vector<int> named;
    for (int cand : c)
      if (!f.ism.empty() && index_.at(cand).fatherOf == f.ism) named.push_back(cand);
    return named.size() == 1 && m.relation == Relation::Father ? named : c;
  };
  std::vector<int> c = namedFather(staticCandidates(q, collection));
  if (!c.empty()) return c;
  // The son's nasab names the father even where the sigla leave him out of this book
  // (Shu'ayb b. al-Layth in Muslim, through his son 'Abd al-Malik), or where one of the two
  // entries spells the grandfather differently ("الحصيب" / "الخصيب").
  auto any = [](int) { return true; };
  c = namedFather(index_.match(t, any));
  if (!c.empty()) return c;
  std::vector<std::string> first = splitNormalizedTokens(f.ancestors[skip]);
  return index_.match(first, any);
}

int Resolver::familyGrandfather(int son) const {
  auto it = familyGrandfather_.find(son);
  return it == familyGrandfather_.end() ? -1 : it->second;
}

// A teacher is not of a later generation than his student, nor so much earlier that they
// could not have met; companions report from companions (or the Prophet ﷺ).
bool Resolver::compatible(int teacher, int student) const {
  // Ibn Hajar's tabaqat are not always in the order of teacher and student: Sulayman al-Taymi
  // (fourth) reports from Asma' al-Qaysiyya (sixth).
  if (namedPairs_.count({student, teacher})) return true;
  const NarratorEntry& t = index_.at(teacher);
  const NarratorEntry& s = index_.at(student);
  int rt = rankOf(t), rs = rankOf(s);
  if (rt && rs && (rt > rs || rs - rt > kMaxTabaqaGap)) return false;
  if (s.sahabi() && !t.sahabi()) return false;
  // Those who heard the companions are of the tabaqat of the Successors, down to the
  // fifth (al-A'mash saw Anas); from the sixth on nobody met one.
  if (t.sahabi() && rs > kLastTabaqaMeetingCompanions) return false;
  // A student alive when his teacher was: one who died a lifetime after him, generations
  // below him, never heard him ('Amr b. Abi Salama al-Tinnisi, d. 213, from Umm Salama, d.
  // 62). Both together, because a death year read a century off ("مات سنة إحدى وتسعين"
  // taken for 191) must not part a student from the teacher of the next tabaqa.
  if (t.death && s.death && rt && rs && rs - rt >= kMinTabaqaGapOutlivingTeacher &&
      s.death - t.death > kMaxYearsOutlivingTeacher)
    return false;
  return true;
}

void Resolver::contextFilter(HadithWork& h) const {
  for (size_t c = 0; c < h.slots.size(); ++c) {
    auto& levels = h.slots[c];
    const Chain& chain = h.parsed.chains[c];
    for (int sweep = 0; sweep < 2; ++sweep) {
      for (size_t L = 0; L < levels.size(); ++L) {
        for (Slot& t : levels[L]) {
          if (t.resolved >= 0 || t.cands.size() <= 1) continue;
          std::vector<int> keep;
          for (int cand : t.cands) {
            const NarratorEntry& e = index_.at(cand);
            bool ok = true;
            if (L == 0) {
              // The compilers' own teachers are of tabaqa 8 to 11 (unless the chain is
              // suspended, "قال فلان", and starts higher up).
              if (!chain.suspended && e.rank && (e.rank < compilerTeacherFirstTabaqa(h.collection) || e.rank > compilerTeacherLastTabaqa(h.collection))) ok = false;
              // Nor did they die before the compiler could hear them: al-Bukhari's oldest
              // teachers died in 212-215, Muslim's from 221 ('Abd Allah b. Numayr, d. 199,
              // is his teachers' teacher; his son Muhammad is Muslim's "ابن نمير").
              if (!chain.suspended && e.death && e.death < earliestTeacherDeath(h.collection)) ok = false;
            } else {
              bool any = false, info = false;
              for (const Slot& s : levels[L - 1]) {
                const std::vector<int> one{s.resolved};
                const auto& sc = s.resolved >= 0 ? one : s.cands;
                if (sc.empty() || sc.size() > kMaxCandidatesToWeigh) continue;
                info = true;
                for (int x : sc)
                  if (compatible(cand, x)) { any = true; break; }
              }
              if (info && !any) ok = false;
            }
            if (ok && L + 1 < levels.size()) {
              bool any = false, info = false;
              for (const Slot& s : levels[L + 1]) {
                const std::vector<int> one{s.resolved};
                const auto& sc = s.resolved >= 0 ? one : s.cands;
                if (sc.empty() || sc.size() > kMaxCandidatesToWeigh) continue;
                info = true;
                for (int x : sc)
                  if (compatible(x, cand)) { any = true; break; }
              }
              if (info && !any) ok = false;
            }
            if (ok) keep.push_back(cand);
          }
          if (L + 1 == levels.size() && chain.reachesProphet) {
            // The man who reports from the Prophet is a companion, unless the report is a
            // Successor's mursal: "الليث عن يزيد عن عراك عن عروة أن النبي ﷺ" is Ibn
            // al-Zubayr, whom Tahdhib's lists join to 'Irak, not the companion 'Urwa al-Bariqi.
            std::vector<int> sahaba;
            bool sahabiLinked = false, successorLinked = false;
            const Slot* student = L > 0 && levels[L - 1].size() == 1 && levels[L - 1][0].resolved >= 0 ? &levels[L - 1][0] : nullptr;
            for (int x : keep) {
              bool linked = student && links_.linked(x, student->resolved);
              if (index_.at(x).sahabi()) {
                sahaba.push_back(x);
                sahabiLinked = sahabiLinked || linked;
              } else {
                successorLinked = successorLinked || linked;
              }
            }
            if (!sahaba.empty() && (sahabiLinked || !successorLinked)) keep = sahaba;
          }
          if (!keep.empty()) t.cands = keep;
          if (t.cands.size() == 1) t.resolved = t.cands[0];
        }
      }
    }
  }
}

// The passes, in the order resolveAll runs them:
//  1. seedCandidates: candidates from the names alone (sigla of the book, best fit of the name);
//  2. rounds of: resolveRelations (fathers and grandfathers, "عن أبيه", through the son's line),
//     applyUsage (the students' own usage), applySons (sons under their fathers), contextFilter
//     (the tabaqa order along the chain), decideByEvidence (the corpus and Tahdhib's lists,
//     first where both neighbours are settled) and, from the second round, decidePairs (two
//     open neighbours weighed together), until a round decides nothing;
//  3. applyFamousNames (names that said alone mean one man), then the rounds again;
//  4. preferUsageOverCorpus (a student's usage over the corpus' earlier guess), the fathers of
//     the students it settled, and undoTabaqaConflicts (neighbours that break the order);
//  5. finishHadith joins tahwil, "وعن" and follow-up chains.
void Resolver::resolveAll(std::vector<HadithWork>& work) {
  seedCandidates(work);
  runRounds(work, /*pairsFromFirstRound=*/false);
  applyFamousNames(work);
  runRounds(work, /*pairsFromFirstRound=*/true);
  preferUsageOverCorpus(work);
  resolveRelations(work);
  for (HadithWork& h : work) contextFilter(h);
  applyNamesakeRules(work);
  undoTabaqaConflicts(work);
  checkKinship(work);

  const std::vector<ResolvedChain>* previous = nullptr;
  int prevCollection = 0;
  for (HadithWork& h : work) {
    if (h.collection != prevCollection) previous = nullptr;
    finishHadith(h, previous);
    if (!h.chains.empty()) previous = &h.chains;
    prevCollection = h.collection;
  }
}

int Resolver::runRounds(std::vector<HadithWork>& work, bool pairsFromFirstRound) {
  int decided = 0;
  for (int round = 0; round < kMaxRounds; ++round) {
    resolveRelations(work);
    applyNamesakeRules(work);
    applyUsage(work);
    applySons(work);
    for (HadithWork& h : work) contextFilter(h);
    int n = decideByEvidence(work, true);
    if (n == 0) n = decideByEvidence(work, false);
    if (pairsFromFirstRound || round > 0) n += decidePairs(work);
    decided += n;
    if (n == 0 && (pairsFromFirstRound || round > 0)) break;
  }
  return decided;
}

void Resolver::seedCandidates(std::vector<HadithWork>& work) const {
  for (HadithWork& h : work) {
    h.slots.clear();
    for (const Chain& c : h.parsed.chains) {
      std::vector<std::vector<Slot>> lv;
      for (const auto& level : c.levels) {
        std::vector<Slot> ss;
        for (const Mention& m : level) {
          Slot s;
          s.cands = staticCandidates(m, h.collection);
          if (s.cands.size() == 1) s.resolved = s.cands[0];
          ss.push_back(std::move(s));
        }
        lv.push_back(std::move(ss));
      }
      h.slots.push_back(std::move(lv));
    }
  }
}

void Resolver::resolveRelations(std::vector<HadithWork>& work) const {
  forEachMention(work, 1, [&](HadithWork& h, size_t c, size_t L, size_t k, Slot& s) {
    const Mention& m = h.parsed.chains[c].levels[L][k];
    if (m.relation != Relation::Father && m.relation != Relation::Grandfather) return;
    if (s.resolved >= 0) return;
    int student = h.slots[c][L - 1].front().resolved;
    Mention q = m;
    // "فلان عن أبيه عن جده", "حدثني أبي عن جدي": the grandfather of the man who said "أبيه" /
    // "أبي", that is the father's own father ...
    bool afterFather = m.relation == Relation::Grandfather && h.parsed.chains[c].levels[L - 1].front().relation == Relation::Father;
    if (afterFather) q.relation = Relation::Father;
    s.cands = relationCandidates(q, student, h.collection);
    // ... unless the scholars read that family's chain otherwise.
    if (afterFather && L >= 2)
      if (int g = familyGrandfather(h.slots[c][L - 2].front().resolved); g >= 0) s.cands = {g};
    if (s.cands.size() == 1) s.resolved = s.cands[0];
  });
}

void Resolver::rebuildCorpus(const std::vector<HadithWork>& work) {
  corpus_.clear();
  for (const HadithWork& h : work)
    for (const auto& levels : h.slots)
      for (size_t L = 1; L < levels.size(); ++L)
        for (const Slot& t : levels[L])
          for (const Slot& s : levels[L - 1])
            if (t.resolved >= 0 && s.resolved >= 0) ++corpus_[pairKey(t.resolved, s.resolved)];
}

int Resolver::attested(int teacher, int student) const {
  auto it = corpus_.find(pairKey(teacher, student));
  return it == corpus_.end() ? 0 : it->second;
}

// strict: only mentions whose neighbours are all settled. A one-sided decision taken while
// the other neighbour is still open leans on whichever namesake the corpus happens to name
// in full (al-A'mash's "إبراهيم" would be al-Taymi, who is named so, rather than al-Nakha'i,
// who is not), so it waits until the open side has had its chance.
int Resolver::decideByEvidence(std::vector<HadithWork>& work, bool strict) {
  rebuildCorpus(work);
  std::vector<std::pair<Slot*, int>> decided;
  for (HadithWork& h : work)
    for (size_t c = 0; c < h.slots.size(); ++c)
      for (size_t L = 0; L < h.slots[c].size(); ++L)
        for (size_t k = 0; k < h.slots[c][L].size(); ++k) {
          auto& levels = h.slots[c];
          Slot& t = levels[L][k];
          if (t.resolved >= 0 || t.cands.size() < 2) continue;
          if (strict) {
            bool open = false;
            if (L > 0)
              for (const Slot& s : levels[L - 1]) open = open || (s.resolved < 0 && s.cands.size() > 1);
            if (L + 1 < levels.size())
              for (const Slot& s : levels[L + 1]) open = open || (s.resolved < 0 && s.cands.size() > 1);
            if (open) continue;
          }
          if (int best = chooseByEvidence(h, c, L, k); best >= 0) decided.push_back({&t, best});
        }
  for (auto [s, c] : decided) {
    s->resolved = c;
    s->cands = {c};
  }
  return static_cast<int>(decided.size());
}

// The candidate of mention k at level L of chain c that the evidence of his neighbours
// chooses, or -1.
int Resolver::chooseByEvidence(const HadithWork& h, size_t c, size_t L, size_t k) const {
  const auto& levels = h.slots[c];
  const Slot& t = levels[L][k];
  auto fam = famous_.find(joinTokens(h.parsed.chains[c].levels[L][k].tokens));
  int famous = fam == famous_.end() ? -1 : fam->second;
  // A candidate is supported on a side when the corpus or Tahdhib al-Tahdhib joins
  // him to a resolved neighbour there. He is taken when no other candidate has as
  // much support; with two neighbours resolved, support on one side alone is
  // enough only when nobody else has any.
  bool below = false, above = false;
  if (L > 0)
    for (const Slot& s : levels[L - 1]) below = below || s.resolved >= 0;
  if (L + 1 < levels.size())
    for (const Slot& s : levels[L + 1]) above = above || s.resolved >= 0;
  // "هشام عن أبيه عن عائشة": the man whose father the book knows, and whose father
  // is joined to the man above him, is the Hisham meant (Ibn 'Urwa, not
  // al-Dastuwa'i or Ibn Hassan).
  const Mention* fatherAbove = nullptr;
  int aboveFather = -1;
  if (L + 1 < levels.size() && levels[L + 1].size() == 1 && levels[L + 1][0].resolved < 0 &&
      h.parsed.chains[c].levels[L + 1][0].relation == Relation::Father) {
    fatherAbove = &h.parsed.chains[c].levels[L + 1][0];
    above = true;
    if (L + 2 < levels.size() && levels[L + 2].size() == 1) aboveFather = levels[L + 2][0].resolved;
  }
  // Per candidate: the sides with support, and how strong it is (a Tahdhib link
  // counts as three chains of the corpus; many chains count no more than ten, so
  // that one famous pair does not drown the rest).
  int best = -1, bestScore = 0, second = 0, bestStrength = 0, rivalStrength = 0;
  std::vector<std::pair<int, int>> support;  // sides, strength per candidate
  for (int cand : t.cands) {
    int score = 0, strength = 0;
    if (L > 0) {
      int side = 0;
      for (const Slot& s : levels[L - 1])
        if (s.resolved >= 0)
          side = std::max(side, std::min(attested(cand, s.resolved), kAttestedCap) + (links_.linked(cand, s.resolved) ? kTahdhibLinkWeight : 0));
      score += side > 0;
      strength += side;
    }
    if (L + 1 < levels.size()) {
      int side = 0;
      for (const Slot& s : levels[L + 1])
        if (s.resolved >= 0)
          side = std::max(side, std::min(attested(s.resolved, cand), kAttestedCap) + (links_.linked(s.resolved, cand) ? kTahdhibLinkWeight : 0));
      if (fatherAbove) {
        std::vector<int> fc = relationCandidates(*fatherAbove, cand, h.collection);
        if (fc.size() == 1 && fc[0] != cand && compatible(fc[0], cand) &&
            (aboveFather < 0 ||
             (compatible(aboveFather, fc[0]) &&
              (attested(aboveFather, fc[0]) || links_.linked(aboveFather, fc[0])))))
          side = 3;
      }
      score += side > 0;
      strength += side;
    }
    // The man the name means by the usage of the muhaddithun holds his own against
    // a namesake with support on one side only.
    if (cand == famous) ++score;
    support.push_back({score, strength});
  }
  for (size_t q = 0; q < t.cands.size(); ++q) {
    auto [score, strength] = support[q];
    if (score > bestScore || (score == bestScore && strength > bestStrength)) {
      best = t.cands[q];
      bestScore = score;
      bestStrength = strength;
    }
  }
  for (size_t q = 0; q < t.cands.size(); ++q) {
    if (t.cands[q] == best) continue;
    second = std::max(second, support[q].first);
    if (support[q].first == bestScore) rivalStrength = std::max(rivalStrength, support[q].second);
  }
  int sides = static_cast<int>(below) + static_cast<int>(above);
  if (debugHadith_ == h.hadithId) {
    std::fprintf(stderr, "evidence c%zu L%zu k%zu sides=%d best=%d score=%d second=%d\n", c, L, k, sides,
                 best >= 0 ? static_cast<int>(index_.at(best).id) : -1, bestScore, second);
    for (int cand : t.cands) {
      std::fprintf(stderr, "   cand %lld:", static_cast<long long>(index_.at(cand).id));
      if (L > 0)
        for (const Slot& s : levels[L - 1])
          if (s.resolved >= 0)
            std::fprintf(stderr, " below(att=%d link=%d)", attested(cand, s.resolved), links_.linked(cand, s.resolved) ? 1 : 0);
      if (L + 1 < levels.size())
        for (const Slot& s : levels[L + 1])
          if (s.resolved >= 0)
            std::fprintf(stderr, " above(att=%d link=%d)", attested(s.resolved, cand), links_.linked(s.resolved, cand) ? 1 : 0);
      std::fprintf(stderr, "\n");
    }
  }
  // Taken when no rival has as many sides with support (and, with two neighbours
  // resolved, a rival on one side only when he covers both); or, among rivals on
  // as many sides, when the corpus speaks for him many times over (a stray wrong
  // link elsewhere must not block the pair the corpus attests thirty times).
  // One chain elsewhere is too little: it may itself be a wrong guess.
  bool clear = bestScore > second && (second == 0 || bestScore == sides) && (bestStrength >= kClearMinStrength || best == famous);
  bool dominant = bestScore > 0 && bestScore == second && bestStrength >= kDominantMinStrength &&
                  bestStrength >= kDominanceRatio * rivalStrength;
  return best >= 0 && bestScore > 0 && (clear || dominant) ? best : -1;
}

// The students' own usage, where the chain still allows the man it names.
// The namesake rules decide whatever the name's own candidates are: the man a rule means may be
// written otherwise in the Taqrib ("ليث" is "الليث بن أبي سليم"), and a namesake the words fit
// better is just the one the rule is there to set aside.
void Resolver::applyNamesakeRules(std::vector<HadithWork>& work) const {
  if (namesakeByStudent_.empty() && namesakeByTeacher_.empty()) return;
  forEachMention(work, 0, [&](HadithWork& h, size_t c, size_t L, size_t k, Slot& s) {
    const Mention& m = h.parsed.chains[c].levels[L][k];
    if (m.relation != Relation::None || m.tokens.empty()) return;
    const std::string said = joinTokens(m.tokens);
    const auto& levels = h.slots[c];
    int meant = -1;
    if (L > 0) {
      // Joint students must all say it of the same man.
      for (const Slot& b : levels[L - 1]) {
        auto it = b.resolved < 0 ? namesakeByStudent_.end() : namesakeByStudent_.find(std::to_string(b.resolved) + "|" + said);
        int u = it == namesakeByStudent_.end() ? -1 : it->second;
        if (u < 0 || (meant >= 0 && u != meant)) {
          meant = -1;
          break;
        }
        meant = u;
      }
    }
    if (meant < 0 && L + 1 < levels.size() && levels[L + 1].size() == 1 && levels[L + 1][0].resolved >= 0)
      if (auto it = namesakeByTeacher_.find(said + "|" + std::to_string(levels[L + 1][0].resolved)); it != namesakeByTeacher_.end())
        meant = it->second;
    if (meant < 0 || s.resolved == meant) return;
    s.resolved = meant;
    s.cands = {meant};
  });
}

void Resolver::applyUsage(std::vector<HadithWork>& work) const {
  forEachMention(work, 0, [&](HadithWork& h, size_t c, size_t L, size_t k, Slot& s) {
    if (s.resolved >= 0 || s.cands.size() < 2) return;
    const std::vector<std::string>& said = h.parsed.chains[c].levels[L][k].tokens;
    if (L > 0) {
      // Joint students ("يحيى بن أيوب وابن حجر قالوا حدثنا إسماعيل") name the same man: the
      // usage of every one of them must be known and agree (Qutayba, beside them, hears
      // "إسماعيل" from Ibn 'Ulayya as well).
      int agreed = -1;
      bool clash = false;
      for (const Slot& b : h.slots[c][L - 1]) {
        int u = b.resolved < 0 ? -1 : usageFor(b.resolved, h.collection, said);
        clash = clash || u < 0 || (agreed >= 0 && u != agreed);
        agreed = u;
      }
      if (!clash) {
        settleOn(s, agreed);
        return;
      }
      // Else the man he reports from may tell ("يونس عن الزهري").
      const auto& levels = h.slots[c];
      if (L + 1 < levels.size() && levels[L + 1].size() == 1 && levels[L + 1][0].resolved >= 0)
        if (auto it = underTeacher_.find(joinTokens(said) + "|" + std::to_string(levels[L + 1][0].resolved));
            it != underTeacher_.end())
          settleOn(s, it->second);
      return;
    }
    if (h.parsed.chains[c].suspended) return;
    // The compiler's own usage, else his usage told by the teacher above, settled or named.
    int meant = usageFor(-1, h.collection, said);
    // A compiler may name a teacher of his by words his Taqrib entry lacks (al-Tirmidhi's
    // "الأنصاري" is Ishaq b. Musa al-Khatmi): his own usage stands all the same.
    if (meant >= 0) {
      s.resolved = meant;
      s.cands = {meant};
      return;
    }
    const auto& levels = h.slots[c];
    if (meant < 0 && levels.size() > 1 && levels[1].size() == 1) {
      std::string key = std::to_string(h.collection) + "|" + joinTokens(said) + "|" +
                        (levels[1][0].resolved >= 0 ? std::to_string(levels[1][0].resolved)
                                                    : "w:" + joinTokens(h.parsed.chains[c].levels[1][0].tokens));
      if (auto it = usageAbove_.find(key); it != usageAbove_.end()) meant = it->second;
    }
    settleOn(s, meant);
  });
}

// "سالم عن ابن عمر", "حمزة عن ابن عمر", "عبد الله بن أبي قتادة" said "عبد الله": a name said
// alone under a man whose son bears it is that son, when he is the only such candidate.
void Resolver::applySons(std::vector<HadithWork>& work) const {
  for (HadithWork& h : work)
    for (size_t c = 0; c < h.slots.size(); ++c)
      for (size_t L = 0; L + 1 < h.slots[c].size(); ++L)
        for (size_t k = 0; k < h.slots[c][L].size(); ++k) {
          Slot& s = h.slots[c][L][k];
          const Mention& m = h.parsed.chains[c].levels[L][k];
          if (s.resolved >= 0 || s.cands.size() < 2 || m.relation != Relation::None) continue;
          if (std::find(m.tokens.begin(), m.tokens.end(), "بن") != m.tokens.end()) continue;
          const auto& above = h.slots[c][L + 1];
          if (above.size() != 1 || above[0].resolved < 0) continue;
          const NarratorEntry& father = index_.at(above[0].resolved);
          if (father.forms.empty() || father.forms.front().ism.empty()) continue;
          const NameParts& ff = father.forms.front();
          int son = -1, sons = 0;
          for (int cand : s.cands) {
            const auto& cf = index_.at(cand).forms;
            if (cf.empty() || cf.front().ancestors.empty()) continue;
            // The mention is the son's own name, and his line is the father's line: son of
            // X son of Y where the father is X son of Y.
            const auto& anc = cf.front().ancestors;
            if (cf.front().ism != joinTokens(m.tokens) || ff.ancestors.empty() || anc.size() < 2) continue;
            if (anc[0] == ff.ism && anc[1] == ff.ancestors[0]) {
              son = cand;
              ++sons;
            }
          }
          if (sons == 1 && compatible(above[0].resolved, son)) {
            s.resolved = son;
            s.cands = {son};
          }
        }
}

// Two neighbours both left open ("محمد بن يوسف حدثنا سفيان"): the pair of men the corpus
// and the lists join, when one pair stands far above every other.
int Resolver::decidePairs(std::vector<HadithWork>& work) {
  rebuildCorpus(work);
  int decidedPairs = 0;
  for (HadithWork& h : work)
    for (auto& levels : h.slots)
      for (size_t L = 0; L + 1 < levels.size(); ++L) {
        if (levels[L].size() != 1 || levels[L + 1].size() != 1) continue;
        Slot& s = levels[L][0];
        Slot& t = levels[L + 1][0];
        if (s.resolved >= 0 || t.resolved >= 0 || s.cands.size() < 2 || t.cands.size() < 2) continue;
        if (s.cands.size() > kPairMaxCandidates || t.cands.size() > kPairMaxCandidates) continue;
        int best = 0, second = 0, bs = -1, bt = -1;
        for (int a : s.cands)
          for (int b : t.cands) {
            if (!compatible(b, a)) continue;
            int w = std::min(attested(b, a), kAttestedCap) + (links_.linked(b, a) ? kTahdhibLinkWeight : 0);
            if (w > best) {
              second = best;
              best = w;
              bs = a;
              bt = b;
            } else if (w > second) {
              second = w;
            }
          }
        if (bs >= 0 && best >= kDominantMinStrength && best >= kDominanceRatio * second) {
          s.resolved = bs;
          s.cands = {bs};
          t.resolved = bt;
          t.cands = {bt};
          ++decidedPairs;
        }
      }
  return decidedPairs;
}

// Names that said alone mean one man, where the chain still allows him.
void Resolver::applyFamousNames(std::vector<HadithWork>& work) const {
  forEachMention(work, 0, [&](HadithWork& h, size_t c, size_t L, size_t k, Slot& s) {
    if (s.resolved >= 0 || s.cands.size() < 2) return;
    auto it = famous_.find(joinTokens(h.parsed.chains[c].levels[L][k].tokens));
    if (it != famous_.end()) settleOn(s, it->second);
  });
}

// A student's own usage is reviewed knowledge and outweighs the corpus' guess, which may
// have settled the name before the student himself was known ('Amr b. Dinar's "عطاء" from
// Ibn 'Abbas is Ibn Abi Rabah, whom the corpus rarely names in full).
void Resolver::preferUsageOverCorpus(std::vector<HadithWork>& work) const {
  forEachMention(work, 1, [&](HadithWork& h, size_t c, size_t L, size_t k, Slot& s) {
    const auto& below = h.slots[c][L - 1];
    if (s.resolved < 0 || below.size() != 1 || below[0].resolved < 0) return;
    const Mention& m = h.parsed.chains[c].levels[L][k];
    int meant = usageFor(below[0].resolved, h.collection, m.tokens);
    if (meant < 0 || meant == s.resolved) return;
    std::vector<int> fits = staticCandidates(m, h.collection);
    if (std::find(fits.begin(), fits.end(), meant) == fits.end()) return;
    s.resolved = meant;
    s.cands = {meant};
  });
}

// A pair of neighbours that breaks the tabaqa order means one of them is the wrong man; as
// there is no telling which, neither keeps his narrator.
// Ibn Hajar's neighbouring tabaqat overlap: Shibl b. 'Abbad (fifth) reports from Ibn Abi
// Najih (sixth), Ibn Ishaq (fifth) from Salit b. Ayyub (sixth). When each name fits one man
// only, a teacher one tabaqa after his student is no namesake mistaken, and stands.
bool Resolver::adjacentTabaqatOfOnlyCandidates(const Slot& teacher, const Slot& student) const {
  if (teacher.cands.size() != 1 || student.cands.size() != 1) return false;
  const NarratorEntry& t = index_.at(teacher.resolved);
  const NarratorEntry& s = index_.at(student.resolved);
  if (t.sahabi() || s.sahabi()) return false;
  const int rt = rankOf(t), rs = rankOf(s);
  return rt && rs && rt == rs + 1;
}

// "عن أبيه" is the father the son's own name gives ("سالم بن عبد الله بن عمر" -> Ibn 'Umar).
// An earlier round may have settled the father while the son was still a namesake (Salim b.
// Abi al-Ja'd's father for al-Zuhri's Salim); once the son is known, his family decides, and
// a father it cannot tell apart stays open rather than wrong.
void Resolver::checkKinship(std::vector<HadithWork>& work) const {
  forEachMention(work, 1, [&](HadithWork& h, size_t c, size_t L, size_t k, Slot& s) {
    const Mention& m = h.parsed.chains[c].levels[L][k];
    if (m.relation != Relation::Father || s.resolved < 0) return;
    int son = h.slots[c][L - 1].front().resolved;
    if (son < 0) return;
    std::vector<int> fathers = relationCandidates(m, son, h.collection);
    if (fathers.empty() || std::find(fathers.begin(), fathers.end(), s.resolved) != fathers.end()) return;
    s.cands = fathers;
    s.resolved = fathers.size() == 1 ? fathers[0] : -1;
  });
}

void Resolver::undoTabaqaConflicts(std::vector<HadithWork>& work) const {
  for (HadithWork& h : work)
    for (auto& levels : h.slots) {
      std::vector<Slot*> undo;
      for (size_t L = 1; L < levels.size(); ++L)
        for (Slot& t : levels[L])
          for (Slot& s : levels[L - 1])
            if (t.resolved >= 0 && s.resolved >= 0 && t.resolved != s.resolved && !compatible(t.resolved, s.resolved) &&
                !adjacentTabaqatOfOnlyCandidates(t, s)) {
              undo.push_back(&t);
              undo.push_back(&s);
            }
      if (!levels.empty() && !h.parsed.chains.empty())
        for (Slot& s : levels[0])
          if (s.resolved >= 0 && index_.at(s.resolved).rank && index_.at(s.resolved).rank < compilerTeacherFirstTabaqa(h.collection) &&
              !h.parsed.chains[&levels - &h.slots[0]].suspended)
            undo.push_back(&s);
      for (Slot* s : undo) {
        s->resolved = -1;
        s->conflict = true;
      }
    }
}

namespace {

bool sameMan(const ResolvedMention& a, const ResolvedMention& b) {
  if (a.narrator >= 0 && b.narrator >= 0) return a.narrator == b.narrator;
  if (a.tokens.empty() || b.tokens.empty()) return false;
  auto contains = [](const std::vector<std::string>& big, const std::vector<std::string>& small) {
    return std::search(big.begin(), big.end(), small.begin(), small.end()) != big.end();
  };
  return contains(a.tokens, b.tokens) || contains(b.tokens, a.tokens);
}

// Continues `c` with the part of `from` above the man at the top of `c`; false when that man
// is not on `from`.
bool graft(ResolvedChain& c, const ResolvedChain& from) {
  if (c.levels.empty()) return false;
  for (size_t j = from.levels.size(); j-- > 0;) {
    for (const ResolvedMention& x : from.levels[j])
      for (const ResolvedMention& top : c.levels.back())
        if (sameMan(x, top)) {
          if (j + 1 >= from.levels.size() && !from.reachesProphet) return false;
          for (size_t k = j + 1; k < from.levels.size(); ++k) c.levels.push_back(from.levels[k]);
          c.reachesProphet = from.reachesProphet;
          c.cutShort = from.cutShort;
          if (c.prophetVia.empty()) c.prophetVia = from.prophetVia;
          return true;
        }
  }
  return false;
}

}  // namespace

void Resolver::finishHadith(HadithWork& h, const std::vector<ResolvedChain>* previous) const {
  h.chains.clear();
  h.mentionStats.clear();
  for (size_t c = 0; c < h.slots.size(); ++c) {
    const Chain& pc = h.parsed.chains[c];
    ResolvedChain rc;
    rc.reachesProphet = pc.reachesProphet;
    rc.prophetVia = pc.prophetVia;
    rc.suspended = pc.suspended;
    rc.cutShort = pc.cutShort;
    for (size_t L = 0; L < pc.levels.size(); ++L) {
      std::vector<ResolvedMention> lv;
      for (size_t k = 0; k < pc.levels[L].size(); ++k) {
        const Mention& m = pc.levels[L][k];
        const Slot& s = h.slots[c][L][k];
        ResolvedMention r;
        r.narrator = s.resolved;
        r.via = m.via;
        r.tokens = m.tokens;
        r.candidates = static_cast<int>(s.cands.size());
        r.label = m.label;
        if (m.relation == Relation::Father && s.resolved < 0 && L > 0) r.label = "والد " + rc.levels[L - 1].front().label;
        if (m.relation == Relation::Grandfather && s.resolved < 0 && L > 0) r.label = "جد " + rc.levels[L - 1].front().label;
        if (r.narrator >= 0) r.label = index_.at(r.narrator).display;
        h.mentionStats.push_back({r.narrator >= 0, s.conflict, r.candidates, m.label});
        lv.push_back(std::move(r));
      }
      rc.levels.push_back(std::move(lv));
    }
    h.chains.push_back(std::move(rc));
  }
  auto complete = [&](const ResolvedChain& c) {
    if (c.reachesProphet) return true;
    return !c.levels.empty() && std::all_of(c.levels.back().begin(), c.levels.back().end(), [&](const ResolvedMention& m) {
      return m.narrator >= 0 && index_.at(m.narrator).sahabi();
    });
  };
  // Tahwil: an earlier chain stops at the man where it meets a later one.
  for (size_t k = 0; k + 1 < h.chains.size(); ++k) {
    if (complete(h.chains[k])) continue;
    for (size_t j = h.chains.size(); j-- > k + 1;)
      if (graft(h.chains[k], h.chains[j])) break;
  }
  // "وعن الزهري": a chain that opens with "عن" continues an earlier one, the man it names
  // being on that chain; what stood below him there stands below him here. It is never the
  // compiler's own teacher.
  for (size_t k = 0; k < h.chains.size(); ++k) {
    const Chain& pc = h.parsed.chains[k];
    if (pc.levels.empty() || pc.levels.front().empty() || pc.levels.front().front().via != "عن") continue;
    ResolvedChain& c = h.chains[k];
    const ResolvedMention& first = c.levels.front().front();
    auto below = [&](const ResolvedChain& from) -> bool {
      for (size_t j = 1; j < from.levels.size(); ++j)
        for (const ResolvedMention& x : from.levels[j])
          if (sameMan(x, first)) {
            c.levels.insert(c.levels.begin(), from.levels.begin(), from.levels.begin() + static_cast<long>(j));
            return true;
          }
      return false;
    };
    bool found = false;
    for (size_t j = k; j-- > 0 && !found;) found = below(h.chains[j]);
    if (previous)
      for (size_t j = previous->size(); j-- > 0 && !found;) found = below((*previous)[j]);
    if (found) c.suspended = false;
  }
  // "بهذا الإسناد": the chain goes on as the previous hadith's did above the man it ends with.
  for (size_t k = 0; k < h.chains.size(); ++k) {
    if (complete(h.chains[k]) || !h.parsed.chains[k].followUp) continue;
    bool joined = false;
    for (size_t j = previous ? previous->size() : 0; j-- > 0 && !joined;) joined = graft(h.chains[k], (*previous)[j]);
    if (!joined) h.chains[k].cutShort = true;
  }
  // The companion: the top of the main (last) chain, or of any chain that reaches one.
  h.primaryCompanion = -1;
  for (size_t k = h.chains.size(); k-- > 0;) {
    const auto& c = h.chains[k];
    if (c.levels.empty()) continue;
    const ResolvedMention& top = c.levels.back().front();
    if (top.narrator >= 0 && index_.at(top.narrator).sahabi()) {
      h.primaryCompanion = top.narrator;
      break;
    }
  }
  h.unbroken = false;
  if (!h.chains.empty()) {
    const ResolvedChain& main = h.chains.back();
    bool all = !main.levels.empty() && !main.suspended;
    for (const auto& lv : main.levels)
      for (const auto& m : lv) all = all && m.narrator >= 0;
    h.unbroken = all && complete(main) && index_.at(main.levels.back().front().narrator).sahabi();
  }
}

ResolvedMention Resolver::resolveCompanionLeadIn(const std::string& text, const NameLexicon& lexicon) const {
  ResolvedMention out;
  // "الثالث: عن ...", "وأما الأحاديث، فالأول: عن ...": the numbered lists of a bab open with
  // their ordinal; the lead-in starts at the "عن" after the colon.
  std::string_view v(text);
  size_t colon = v.substr(0, std::min<size_t>(v.size(), 160)).find(':');
  if (colon != std::string_view::npos) {
    std::string head = normalizeArabic(v.substr(0, colon));
    bool ordinal = false;
    for (const std::string& w : vocab::ordinals().entries()) ordinal = ordinal || head.find(w) != std::string::npos;
    if (ordinal)
      v.remove_prefix(colon + 1);
  }
  size_t cut = std::min<size_t>(v.size(), 500);
  while (cut < v.size() && (static_cast<unsigned char>(v[cut]) & 0xC0) == 0x80) ++cut;
  ParsedSanad p = parseSanad(v.substr(0, cut), "", lexicon);
  if (p.chains.empty() || p.chains.front().levels.empty()) return out;
  const Chain& chain = p.chains.front();
  if (chain.levels.front().front().via != "عن") {
    out.label = chain.levels.front().front().label;
    out.tokens = chain.levels.front().front().tokens;
    return out;
  }
  // "وعن عروة، عن عائشة رضي الله عنها": the companion is the man at the top of the short
  // chain the lead-in gives.
  auto famousIn = [&](const std::vector<std::string>& tokens, const std::vector<int>& c) {
    for (const auto* table : {&famous_, &leadInFamous_}) {
      auto it = table->find(joinTokens(tokens));
      if (it != table->end() && std::find(c.begin(), c.end(), it->second) != c.end()) return it->second;
    }
    return -1;
  };
  // "وعن عمرو بن شعيب، عن أبيه، عن جده": the companion is the family's elder the named man
  // reports from.
  if (chain.levels.size() > 1 && chain.levels.back().front().relation != Relation::None) {
    // The named man is no companion and often of the Sunan only ('Amr b. Shu'ayb, Bahz).
    std::vector<int> named = staticCandidates(chain.levels.front().front(), 3);
    if (named.empty()) named = index_.match(chain.levels.front().front().tokens, [](int) { return true; });
    int man = named.size() == 1 ? named[0] : -1;
    const int son = man;
    for (size_t L = 1; L < chain.levels.size() && man >= 0; ++L) {
      const Mention& m = chain.levels[L].front();
      std::vector<int> c;
      if (m.relation == Relation::Grandfather && L == 2 && chain.levels[1].front().relation == Relation::Father &&
          familyGrandfather(son) >= 0) {
        c = {familyGrandfather(son)};
      } else if (m.relation == Relation::Father || m.relation == Relation::Grandfather) {
        Mention q = m;
        if (L == 2 && chain.levels[1].front().relation == Relation::Father) q.relation = Relation::Father;
        c = relationCandidates(q, man, 3);
      }
      man = c.size() == 1 ? c[0] : -1;
    }
    if (man >= 0 && index_.at(man).sahabi()) {
      out.narrator = man;
      out.label = index_.at(man).display;
      out.candidates = 1;
      return out;
    }
  }
  for (size_t L = chain.levels.size(); L-- > 0;) {
    const Mention& m = chain.levels[L].front();
    // Only men the lead-in joins with "عن"; "ويقال: ابن جابر" names nobody new.
    if (m.relation != Relation::None || m.via != "عن") continue;
    std::vector<int> c;
    for (int i : staticCandidates(m, 3))
      if (index_.at(i).sahabi()) c.push_back(i);
    if (c.empty() && L > 0) continue;
    out.label = m.label;
    out.tokens = m.tokens;
    out.candidates = static_cast<int>(c.size());
    if (c.size() == 1) {
      out.narrator = c[0];
    } else if (c.size() > 1) {
      out.narrator = famousIn(m.tokens, c);
      for (const auto& a : m.altForms)
        if (out.narrator < 0) out.narrator = famousIn(a, c);
    }
    return out;
  }
  return out;
}

}  // namespace nurvel::isnad
