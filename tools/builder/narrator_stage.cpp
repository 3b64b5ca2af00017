#include "narrator_stage.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>

#include "core/arabic_norm.h"
#include "kashif_stage.h"
#include "narrator_ids.h"
#include "tahdhib.h"
#include "taqrib.h"
#include "vocabulary.h"
#include "text_util.h"

namespace nurvel::builder {
namespace {

namespace fs = std::filesystem;

constexpr const char* kTaqribFile =
    "openiti-0875ah/0852IbnHajarCasqalani.TaqribTahdhib.JK000121-ara1.completed.txt";
constexpr const char* kTahdhibFile =
    "openarabic-0900ah/0852IbnHajarCasqalani.TahdhibTahdhib.Shamela0003310-ara1.txt";

struct FixedPerson {
  std::int64_t id;
  const char* externalId;
  const char* nameAr;
  const char* displayAr;
  const char* kunyaAr;
  const char* tier;
  const char* deathHijri;
  std::optional<int> deathNum;
  const char* bioAr;
  int taqrib = 0;  // his own Taqrib entry, whose verdict he carries; 0: none
};

const FixedPerson kFixedPersons[] = {
    {kProphetNarratorId, "prophet", "محمد بن عبد الله بن عبد المطلب بن هاشم رسول الله ﷺ", "رسول الله ﷺ",
     "أبو القاسم", "prophet", "11", 11, "النبي محمد ﷺ، خاتم الأنبياء والمرسلين، إليه تنتهي الأحاديث المرفوعة."},
    {kBukhariCompilerId, "compiler:bukhari", "محمد بن إسماعيل بن إبراهيم بن المغيرة البخاري", "البخاري",
     "أبو عبد الله", "compiler", "256", 256, "الإمام أبو عبد الله محمد بن إسماعيل البخاري، صاحب الجامع الصحيح.", 5727},
    {kMuslimCompilerId, "compiler:muslim", "مسلم بن الحجاج بن مسلم القشيري النيسابوري", "مسلم بن الحجاج",
     "أبو الحسين", "compiler", "261", 261, "الإمام أبو الحسين مسلم بن الحجاج القشيري النيسابوري، صاحب الصحيح.", 6623},
    {kNawawiCompilerId, "compiler:nawawi", "يحيى بن شرف بن مري النووي", "النووي", "أبو زكريا", "compiler", "676",
     676, "الإمام أبو زكريا يحيى بن شرف النووي، مؤلف رياض الصالحين."},
};

// Sorted folded names for prefix look-ups when resolving the "### $$$" cross references.
class NameIndex {
 public:
  void add(const std::string& norm, std::int64_t id) {
    if (!norm.empty()) rows_.emplace_back(norm, id);
  }
  void finish() {
    std::sort(rows_.begin(), rows_.end());
    rows_.erase(std::unique(rows_.begin(), rows_.end()), rows_.end());
  }
  // Ids whose name equals `norm` or begins with it followed by a space; at most `cap`.
  std::set<std::int64_t> lookup(const std::string& norm, std::size_t cap = 3) const {
    std::set<std::int64_t> ids;
    auto it = std::lower_bound(rows_.begin(), rows_.end(), std::make_pair(norm, std::int64_t{0}));
    for (; it != rows_.end() && startsWith(it->first, norm); ++it) {
      if (it->first.size() > norm.size() && it->first[norm.size()] != ' ') continue;
      ids.insert(it->second);
      if (ids.size() > cap) break;
    }
    return ids;
  }

 private:
  std::vector<std::pair<std::string, std::int64_t>> rows_;
};

// Finds the narrator a cross reference points to. "X صوابه Y", "X هو Y", "X تقدم في Y",
// "X يأتي في Y" or plainly "X Y": Y must name exactly one narrator; a Y that starts with
// "بن" continues X's first name ("أحمد بن حنبل هو بن محمد بن حنبل").
std::optional<std::pair<std::string, std::int64_t>> resolveAlias(const std::string& text, const NameIndex& full,
                                                                 const NameIndex& shortNames) {
  std::vector<std::string> f = splitSpaces(normalizeArabic(text));
  if (f.size() < 2) return std::nullopt;
  const auto& kSep = vocab::aliasSeparators();
  auto tryTarget = [&](std::size_t aliasEnd, std::size_t targetStart)
      -> std::optional<std::pair<std::string, std::int64_t>> {
    if (aliasEnd == 0 || targetStart >= f.size()) return std::nullopt;
    std::vector<std::string> t(f.begin() + static_cast<long>(targetStart), f.end());
    if (!t.empty() && t[0] == "في") t.erase(t.begin());
    if (t.empty()) return std::nullopt;
    if (t[0] == "بن" || t[0] == "بنت") t.insert(t.begin(), f[0]);
    std::string alias = joinWords(f, 0, aliasEnd);
    // Try the longest target first, then shorter ones (trailing remarks follow the name).
    for (std::size_t len = t.size(); len >= 2; --len) {
      std::string target = joinWords(t, 0, len);
      auto ids = full.lookup(target);
      if (ids.empty()) ids = shortNames.lookup(target);
      if (ids.size() == 1) return std::make_pair(alias, *ids.begin());
      if (ids.size() > 1) return std::nullopt;
    }
    return std::nullopt;
  };
  for (std::size_t i = 1; i < f.size(); ++i)
    if (kSep.count(f[i])) return tryTarget(i, i + 1);
  for (std::size_t i = 1; i + 1 < f.size(); ++i)
    if (auto r = tryTarget(i, i)) return r;
  return std::nullopt;
}

struct KnownName {
  std::size_t line = 0;
  int taqrib = 0;
  std::string opening, known;
  std::vector<std::string> others;
};

// The reviewed table of the names students know narrators by (known_names.tsv).
std::vector<KnownName> readKnownNames(const std::string& path) {
  std::vector<KnownName> out;
  std::string text = readFile(path);
  std::size_t lineNo = 0;
  for (std::string_view l : splitLines(text)) {
    ++lineNo;
    if (l.empty() || l.front() == '#') continue;
    std::vector<std::string> cols;
    std::size_t from = 0;
    for (std::size_t tab; (tab = l.find('\t', from)) != std::string_view::npos; from = tab + 1)
      cols.emplace_back(l.substr(from, tab - from));
    cols.emplace_back(l.substr(from));
    KnownName k;
    k.line = lineNo;
    if (cols.size() < 3 || cols[0].empty() || cols[0].find_first_not_of("0123456789") != std::string::npos ||
        collapseSpaces(cols[2]).empty())
      throw std::runtime_error(path + ":" + std::to_string(lineNo) + ": expected: Taqrib number, opening, known name");
    k.taqrib = std::stoi(cols[0]);
    k.opening = collapseSpaces(cols[1]);
    k.known = collapseSpaces(cols[2]);
    if (cols.size() > 3) {
      std::string rest = cols[3];
      for (std::size_t at; (at = rest.find("،")) != std::string::npos;) rest.replace(at, std::string("،").size(), "\t");
      for (std::size_t f = 0, t; f <= rest.size(); f = t + 1) {
        t = rest.find('\t', f);
        if (t == std::string::npos) t = rest.size();
        std::string o = collapseSpaces(rest.substr(f, t - f));
        if (!o.empty()) k.others.push_back(o);
      }
    }
    out.push_back(std::move(k));
  }
  return out;
}

}  // namespace

void loadNarrators(const std::string& dataDir, SqliteDb& db, BuildReport& report, const std::string& knownNamesPath,
                   bool knownNamesMustMatch) {
  fs::path taqribPath = fs::path(dataDir) / kTaqribFile;
  TaqribFile taqrib = parseTaqrib(readFile(taqribPath.string()), kTaqribFile, report);

  // A few entry numbers occur twice, for two different people. The second takes the number
  // after its predecessor when that number is free (a typing slip), else it keeps its
  // number and gets the id for repeated numbers.
  std::set<int> allNumbers;
  for (const auto& e : taqrib.entries) allNumbers.insert(e.number);
  std::set<int> used;
  std::vector<TaqribEntry> entries;
  int prev = 0;
  for (auto& e : taqrib.entries) {
    if (used.count(e.number)) {
      int candidate = prev + 1;
      if (!allNumbers.count(candidate) && !used.count(candidate)) {
        report.warning(kTaqribFile, e.line, "Taqrib number repeated; renumbered by sequence",
                       std::to_string(e.number) + " -> " + std::to_string(candidate));
        e.number = candidate;
      } else {
        report.warning(kTaqribFile, e.line, "Taqrib number repeated; kept with the id for repeated numbers",
                       std::to_string(e.number));
        e.repeated = true;
      }
    }
    if (!e.repeated) used.insert(e.number);
    prev = e.number;
    entries.push_back(std::move(e));
  }

  // The names students know: Ibn Hajar's own "المعروف بـ" / "مشهور بكنيته" (taken while
  // splitting the entry), then the reviewed table for the most cited men, which wins. A
  // table row must name a narrator of this Taqrib by number and opening words.
  std::map<int, KnownName> known;
  if (!knownNamesPath.empty()) {
    std::map<int, const TaqribEntry*> byNumber;
    for (const auto& e : entries)
      if (!e.repeated) byNumber[e.number] = &e;
    for (KnownName& k : readKnownNames(knownNamesPath)) {
      auto it = byNumber.find(k.taqrib);
      bool fits = it != byNumber.end() && startsWith(normalizeArabic(it->second->nameAr), normalizeArabic(k.opening));
      if (!fits) {
        if (knownNamesMustMatch)
          throw std::runtime_error(knownNamesPath + ":" + std::to_string(k.line) + ": Taqrib " + std::to_string(k.taqrib) +
                                   " \"" + k.opening + "\" matches no narrator");
        continue;
      }
      known[k.taqrib] = std::move(k);
    }
  }

  fs::path tahdhibPath = fs::path(dataDir) / kTahdhibFile;
  std::vector<TahdhibJoin> joins;
  if (fs::exists(tahdhibPath)) {
    TahdhibFile tahdhib = parseTahdhib(readFile(tahdhibPath.string()), kTahdhibFile, report);
    joins = joinTahdhib(entries, tahdhib, report);
  } else {
    report.warning(kTahdhibFile, 0, "Tahdhib al-Tahdhib not found; narrators get no biography");
    joins.resize(entries.size());
  }

  SqliteStmt ins(db.handle(),
                 "INSERT INTO narrators(id, external_id, name_ar, display_name_ar, shuhra_ar, kunya_ar, nasab_ar,"
                 " laqab_ar, tabaqa_ar, tabaqa_rank, birth_hijri, death_hijri, death_hijri_num, city_ar, grade_ar,"
                 " grade_tier, bio_ar) VALUES (?,?,?,?,?,?,?,?,?,?,NULL,?,?,?,?,?,?)");
  SqliteStmt sigla(db.handle(), "INSERT INTO narrator_sigla(narrator_id, sigla) VALUES (?,?)");
  SqliteStmt names(db.handle(), "INSERT INTO narrator_names(narrator_id, name_norm, kind) VALUES (?,?,?)");
  SqliteStmt tah(db.handle(), "INSERT INTO narrator_tahdhib(narrator_id, teachers_text, students_text) VALUES (?,?,?)");

  NameIndex fullIndex, shortIndex;
  auto addName = [&](std::int64_t id, std::set<std::pair<std::string, std::string>>& seen,
                     const std::optional<std::string>& text, const char* kind) {
    if (!text) return;
    std::string n = normalizeArabic(*text);
    if (n.empty() || !seen.insert({n, kind}).second) return;
    names.bind(1, id).bind(2, n).bind(3, kind).run();
  };

  for (const FixedPerson& p : kFixedPersons) {
    // The compilers of the Sahihs keep Ibn Hajar's verdict on them beside "المصنف".
    std::optional<std::string> verdict;
    for (const TaqribEntry& e : entries)
      if (p.taqrib && e.number == p.taqrib && !e.repeated) verdict = e.gradeAr;
    ins.bind(1, p.id).bind(2, p.externalId).bind(3, p.nameAr).bind(4, p.displayAr).bindNull(5).bind(6, p.kunyaAr);
    ins.bindNull(7).bindNull(8).bindNull(9).bindNull(10).bind(11, p.deathHijri).bind(12, p.deathNum);
    ins.bindNull(13).bind(14, verdict).bind(15, p.tier).bind(16, p.bioAr).run();
    std::set<std::pair<std::string, std::string>> seen;
    addName(p.id, seen, std::string(p.nameAr), "full");
    addName(p.id, seen, std::string(p.displayAr), "display");
    addName(p.id, seen, std::string(p.kunyaAr), "kunya");
  }
  {
    // The usual ways the chains name the Prophet ﷺ.
    std::set<std::pair<std::string, std::string>> seen;
    for (const char* n : {"النبي", "رسول الله", "نبي الله", "النبي صلى الله عليه وسلم",
                          "رسول الله صلى الله عليه وسلم"})
      addName(kProphetNarratorId, seen, std::string(n), "alias");
  }

  std::map<std::string, long long> tiers;
  long long bios = 0, knownCount = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const TaqribEntry& e = entries[i];
    const TahdhibJoin& j = joins[i];
    std::int64_t id = narratorIdForTaqrib(e.number, e.repeated);
    const KnownName* k = nullptr;
    if (auto it = known.find(e.number); it != known.end() && !e.repeated) k = &it->second;
    // Trees, chips and lists show the known name; the narrator page keeps the full one.
    std::optional<std::string> shuhra = k ? std::optional<std::string>(k->known) : e.shuhraAr;
    ins.bind(1, id).bind(2, "taqrib:" + std::to_string(e.number) + (e.repeated ? " (2)" : "")).bind(3, e.nameAr);
    ins.bind(4, k ? k->known : e.displayNameAr);
    ins.bind(5, shuhra).bind(6, e.kunyaAr).bind(7, e.nasabAr).bind(8, e.laqabAr).bind(9, e.tabaqaAr);
    ins.bind(10, e.tabaqaRank).bind(11, e.deathHijri).bind(12, e.deathHijriNum).bind(13, e.cityAr);
    // Without a Tahdhib entry of his own (the export lacks some pages, and namesakes the
    // name cannot tell apart stay unjoined) the narrator's own Taqrib entry is his biography.
    ins.bind(14, e.gradeAr).bind(15, e.gradeTier).bind(16, j.bio ? *j.bio : e.text).run();
    if (j.bio) ++bios;
    ++tiers[e.gradeTier];
    if (!e.sigla.empty()) sigla.bind(1, id).bind(2, e.sigla).run();
    if (j.teachers || j.students) tah.bind(1, id).bind(2, j.teachers).bind(3, j.students).run();

    std::set<std::pair<std::string, std::string>> seen;
    addName(id, seen, e.nameAr, "full");
    addName(id, seen, e.displayNameAr, "display");
    addName(id, seen, e.kunyaAr, "kunya");
    if (e.kunyaAr) {
      // The kunya with the nisba that follows it in the name ("أبو سعيد الخدري"), the way
      // chains and Riyad's lead-ins often name companions.
      std::vector<std::string> nf = splitSpaces(normalizeArabic(e.nameAr));
      std::vector<std::string> kf = splitSpaces(normalizeArabic(*e.kunyaAr));
      for (std::size_t i = 0; i + kf.size() < nf.size(); ++i) {
        bool same = true;
        for (std::size_t k = 1; k < kf.size() && same; ++k) same = nf[i + k] == kf[k];
        if (!same || !(nf[i] == "ابو" || nf[i] == "ابي" || nf[i] == "ابا" || nf[i] == "ام")) continue;
        const std::string& next = nf[i + kf.size()];
        if (startsWith(next, "ال")) addName(id, seen, normalizeArabic(*e.kunyaAr) + " " + next, "kunya");
        break;
      }
    }
    if (e.nasabAr) {
      std::vector<std::string> w = splitSpaces(e.nameAr);
      std::size_t first = 1;
      if (!w.empty() && (normalizeArabic(w[0]) == "عبد" || normalizeArabic(w[0]) == "ابو")) first = 2;
      addName(id, seen, joinWords(w, 0, first) + " " + *e.nasabAr, "nasab");
    }
    addName(id, seen, e.shuhraAr, "shuhra");
    addName(id, seen, e.laqabAr, "shuhra");
    // The table's names are for the reader's search only: the chains are resolved on what
    // the Taqrib itself says.
    if (k) {
      ++knownCount;
      addName(id, seen, k->known, "known");
      for (const auto& o : k->others) addName(id, seen, o, "known");
    }
    fullIndex.add(normalizeArabic(e.nameAr), id);
    shortIndex.add(normalizeArabic(e.displayNameAr), id);
    if (e.kunyaAr) shortIndex.add(normalizeArabic(*e.kunyaAr), id);
    if (e.shuhraAr) shortIndex.add(normalizeArabic(*e.shuhraAr), id);
  }
  fullIndex.finish();
  shortIndex.finish();

  long long resolved = 0;
  std::set<std::pair<std::int64_t, std::string>> aliasSeen;
  for (const TaqribAlias& a : taqrib.aliases) {
    auto r = resolveAlias(a.text, fullIndex, shortIndex);
    if (!r) {
      report.count("aliases unresolved");
      continue;
    }
    ++resolved;
    if (aliasSeen.insert({r->second, r->first}).second) names.bind(1, r->second).bind(2, r->first).bind(3, "alias").run();
  }

  loadKashif(dataDir, db, report, entries);

  auto& out = report.section("Narrators");
  out << "  Taqrib entries: " << entries.size() << " (cross references: " << taqrib.aliases.size() << ", resolved to a narrator: "
      << resolved << ")\n";
  out << "  Tahdhib entries: " << report.get("tahdhib entries") << " (pointers to an entry elsewhere: "
      << report.get("tahdhib entries that point elsewhere") << ")\n";
  out << "  Tahdhib biographies joined by name: " << bios << "; left unjoined as namesakes the name does not tell apart: "
      << report.get("tahdhib left unjoined: namesakes the name does not tell apart")
      << "; narrators showing their Taqrib entry instead: " << entries.size() - bios << '\n';
  out << "  Tahdhib biographies rejected (their opening name fits no Taqrib narrator, or several equally): "
      << report.get("tahdhib biographies joined to no narrator") << '\n';
  long long withShuhra = 0;
  for (const auto& e : entries) withShuhra += e.shuhraAr ? 1 : 0;
  out << "  known names: " << knownCount << " from the reviewed table, " << withShuhra
      << " from Ibn Hajar's own words (المعروف بـ، مشهور بكنيته)\n";
  {
    // Names besides the full one: kunya, the name the narrator is known by, laqab, the
    // reviewed table's names and the cross references of the Taqrib.
    SqliteStmt a(db.handle(), "SELECT COUNT(DISTINCT narrator_id), COUNT(*) FROM narrator_names WHERE kind IN "
                              "('kunya','shuhra','known','alias')");
    if (a.step())
      out << "  narrators with other names (kunya, known name, laqab, alias): " << a.columnInt(0) << " (names: "
          << a.columnInt(1) << ")\n";
  }
  for (const auto& [tier, n] : tiers) out << "  tier " << tier << ": " << n << '\n';
}

}  // namespace nurvel::builder
