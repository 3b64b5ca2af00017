/*
 * Reads the Kashif text, matches its entries to the Taqrib narrators and writes one
 * `narrator_kashif` row per match, plus one link row per teacher or student mention of that entry.
 * The Taqrib vector is turned into matcher candidates in its own order, because that position is
 * what the matcher uses to drop matches far out of the books' common order. The report section is
 * opened before the existence check, so a missing file still leaves a section saying so.
 */
#include "kashif_stage.h"

#include <filesystem>
#include <map>

#include "core/arabic_norm.h"
#include "kashif.h"
#include "narrator_ids.h"
#include "text_util.h"

namespace nurvel::builder {
namespace {

constexpr const char* kKashifFile = "openiti-0750ah/0748Dhahabi.Kashif.Shia003276Vols-ara1.mARkdown.txt";

}  // namespace

void loadKashif(const std::string& dataDir, SqliteDb& db, BuildReport& report, const std::vector<TaqribEntry>& taqrib) {
  namespace fs = std::filesystem;
  fs::path path = fs::path(dataDir) / kKashifFile;
  auto& out = report.section("al-Kashif");
  if (!fs::exists(path)) {
    report.warning(kKashifFile, 0, "al-Kashif not found; narrators get no verdict of al-Dhahabi");
    out << "  not found: no verdict of al-Dhahabi\n";
    return;
  }
  std::vector<KashifEntry> entries = parseKashif(readFile(path.string()), kKashifFile, report);
  std::vector<KashifCandidate> candidates;
  candidates.reserve(taqrib.size());
  // Each candidate's place in `taqrib`, starting at 0, is the order the matcher compares against
  // the Kashif numbering.
  int order = 0;
  for (const TaqribEntry& e : taqrib)
    candidates.push_back({narratorIdForTaqrib(e.number, e.repeated), e.nameAr, e.sigla, e.deathHijriNum, order++});
  std::vector<KashifMatch> matches = matchKashif(entries, candidates);

  SqliteStmt ins(db.handle(),
                 "INSERT INTO narrator_kashif(narrator_id, kashif_number, verdict_ar, death_hijri, match_basis) VALUES (?,?,?,?,?)");
  SqliteStmt link(db.handle(), "INSERT INTO narrator_kashif_links(narrator_id, role, name_norm) VALUES (?,?,?)");
  std::map<KashifMatchBasis, long long> byBasis;
  long long withVerdict = 0, links = 0;
  for (const KashifMatch& m : matches) {
    const KashifEntry& e = entries[m.entry];
    ins.bind(1, m.narratorId).bind(2, e.number).bind(3, e.verdictAr).bind(4, e.deathHijri).bind(5, kashifMatchBasisName(m.basis)).run();
    ++byBasis[m.basis];
    if (e.verdictAr) ++withVerdict;
    // Pairs the role string with a pointer to the entry's list so one loop writes both roles
    // without copying either vector.
    for (const auto& [role, list] : {std::pair{"teacher", &e.teachers}, std::pair{"student", &e.students}})
      for (const std::string& name : *list) {
        // Names are folded before they are stored so that KashifIndex compares them with the
        // folded `narrator_names`; a mention that folds to nothing is not stored.
        std::string n = normalizeArabic(name);
        if (n.empty()) continue;
        link.bind(1, m.narratorId).bind(2, role).bind(3, n).run();
        ++links;
      }
  }
  // These counts run over every parsed entry, matched or not, so they can exceed the matched
  // figures below.
  long long teachers = 0, students = 0, deaths = 0;
  for (const KashifEntry& e : entries) {
    teachers += e.teachers.empty() ? 0 : 1;
    students += e.students.empty() ? 0 : 1;
    deaths += e.deathHijri ? 1 : 0;
  }
  out << "  entries: " << entries.size() << " (with teachers " << teachers << ", students " << students
      << ", a death year " << deaths << ")\n";
  // `byBasis[...]` inserts a zero for a basis no match used, so each of the three counts is always
  // printed.
  out << "  matched to a Taqrib narrator: " << matches.size() << " (by name, sigla and death year "
      << byBasis[KashifMatchBasis::nameSiglaDeath] << "; by name and sigla " << byBasis[KashifMatchBasis::nameSigla]
      << "; by name alone, in the books' common order " << byBasis[KashifMatchBasis::name] << ")\n";
  out << "  matched with words of al-Dhahabi: " << withVerdict << "; teacher and student mentions kept: " << links << '\n';
}

}  // namespace nurvel::builder
