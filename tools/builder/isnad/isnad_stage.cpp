#include "isnad/isnad_stage.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <iomanip>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/arabic_norm.h"
#include "sqlite_handle.h"
#include "isnad/hand_sample.h"
#include "isnad/isnad_parser.h"
#include "isnad/isnad_resolver.h"
#include "isnad/isnad_tree.h"
#include "isnad/narrator_index.h"

namespace nurvel::isnad {
namespace {

using builder::execSql;
using builder::SqliteStmt;
using builder::SqliteTransaction;

bool tableExists(sqlite3* db, const char* name) {
  SqliteStmt s(db, "SELECT 1 FROM sqlite_master WHERE type='table' AND name=?");
  s.bind(1, std::string(name));
  return s.step();
}

// Collection id -> Taqrib number of its compiler: Abu Dawud, al-Tirmidhi, al-Nasa'i, Ibn Majah,
// Malik.
constexpr std::pair<int, int> kTaqribCompilers[] = {{4, 2533}, {5, 6206}, {6, 47}, {7, 6409}, {8, 6425}};
constexpr int kMuwatta = 8;
constexpr int kCollectionSlots = 9;  // collection ids 1..8

// The Muwatta's chains open with its transmitter: "حدثني يحيى عن مالك عن نافع …". Malik is
// the compiler, so the chain as drawn starts at his teacher: "حدثنا نافع …". Reports without
// Malik near the start ("قال مالك بلغني …") are left as they are.
std::string muwattaChainFromMalik(const std::string& sanad) {
  std::vector<std::pair<std::size_t, std::size_t>> words;  // byte spans
  for (std::size_t p = 0; p < sanad.size();) {
    while (p < sanad.size() && sanad[p] == ' ') ++p;
    if (p >= sanad.size()) break;
    std::size_t q = sanad.find(' ', p);
    if (q == std::string::npos) q = sanad.size();
    words.push_back({p, q});
    p = q;
  }
  auto folded = [&](std::size_t i) {
    std::vector<std::string> t = splitNormalizedTokens(normalizeArabic(sanad.substr(words[i].first, words[i].second - words[i].first)));
    return t.empty() ? std::string() : t[0];
  };
  constexpr std::size_t kLookAhead = 8;
  for (std::size_t i = 0; i < words.size() && i < kLookAhead; ++i) {
    if (folded(i) != "مالك") continue;
    std::size_t next = i + 1;
    if (next + 1 < words.size() && folded(next) == "بن" && folded(next + 1) == "انس") next += 2;
    if (next >= words.size()) return sanad;
    std::string rest = sanad.substr(words[next].first);
    if (folded(next) == "عن") rest = sanad.substr(words[next].second);
    return "حدثنا " + rest;
  }
  return sanad;
}

struct Specials {
  std::optional<std::int64_t> prophet;
  std::map<int, std::int64_t> compiler;  // collection id -> narrator id
  std::string prophetLabel = "رسول الله ﷺ";
  std::map<int, std::string> compilerLabel;
};

// Reads the narrators and their name forms into the index.
void loadNarrators(sqlite3* db, NarratorIndex& index, Specials& sp, TahdhibLinks& links) {
  std::unordered_map<std::int64_t, std::string> sigla;
  if (tableExists(db, "narrator_sigla")) {
    SqliteStmt s(db, "SELECT narrator_id, sigla FROM narrator_sigla");
    while (s.step()) sigla[s.columnInt(0)] += " " + s.columnText(1);
  }
  SqliteStmt s(db, "SELECT id, display_name_ar, grade_tier, tabaqa_rank, name_ar, death_hijri_num, external_id FROM narrators ORDER BY id");
  std::vector<std::pair<std::int64_t, std::string>> names;
  while (s.step()) {
    NarratorEntry e;
    e.id = s.columnInt(0);
    e.display = s.columnText(1);
    e.tier = s.columnText(2);
    e.rank = s.columnIsNull(3) ? 0 : static_cast<int>(s.columnInt(3));
    std::string name = s.columnText(4);
    e.death = s.columnIsNull(5) ? 0 : static_cast<int>(s.columnInt(5));
    if (std::string ext = s.columnText(6); ext.rfind("taqrib:", 0) == 0 && ext.size() > 7 &&
                                     ext.find_first_not_of("0123456789", 7) == std::string::npos)
      e.taqrib = std::stoi(ext.substr(7));
    if (e.tier == "prophet") {
      if (!sp.prophet) {
        sp.prophet = e.id;
        sp.prophetLabel = e.display;
      }
      continue;
    }
    if (e.tier == "compiler") {
      std::string n = normalizeArabic(name + " " + e.display);
      int coll = n.find("البخاري") != std::string::npos ? 1
                 : n.find("النووي") != std::string::npos ? 3
                 : n.find("مسلم") != std::string::npos   ? 2
                                                          : 0;
      if (coll && !sp.compiler.count(coll)) {
        sp.compiler[coll] = e.id;
        sp.compilerLabel[coll] = e.display;
      }
      continue;
    }
    if (e.tier == "sahabi" && e.rank == 0) e.rank = 1;
    e.fatherOf = fatherNamedIn(name);
    for (const std::string& t : splitNormalizedTokens(normalizeArabic(sigla[e.id]))) {
      if (t == "ع" || t == "4") e.inAbuDawud = e.inTirmidhi = e.inNasai = e.inIbnMajah = true;
      if (t == "د") e.inAbuDawud = true;
      else if (t == "ت") e.inTirmidhi = true;
      else if (t == "س") e.inNasai = true;
      else if (t == "ق") e.inIbnMajah = true;
      if (t == "ع") e.inBukhari = e.inMuslim = true;
      else if (t == "خ") e.inBukhari = true;
      else if (t == "م") e.inMuslim = true;
      else if (t == "خت") e.bukhariTaliq = true;
      else if (t == "مق") e.muslimIntro = true;
    }
    // The compilers of the Sunan and the Muwatta are men of the Taqrib themselves.
    for (const auto& [coll, taqrib] : kTaqribCompilers)
      if (e.taqrib == taqrib && !sp.compiler.count(coll)) {
        sp.compiler[coll] = e.id;
        sp.compilerLabel[coll] = e.display;
      }
    if (!headsAnUnnamedNarrator(name)) names.push_back({e.id, name});
    index.add(std::move(e));
  }
  for (auto& [id, name] : names) index.addForm(id, splitNormalizedTokens(normalizeArabic(name)));
  if (tableExists(db, "narrator_names")) {
    SqliteStmt n(db, "SELECT narrator_id, name_norm, kind FROM narrator_names ORDER BY narrator_id, rowid");
    // Only the forms the entry itself gives. The short display name and the bare nasab lose
    // the words that tell namesakes apart, and the cross-references ("### $$$") speak of other
    // men as often as of this one ("X عن رجل ..."), so they would put wrong men on chains.
    // An alias ("شاذان", "البحر") is trusted when the entry's own text gives it ("ويلقب
    // شاذان"): then it is this man's laqab and not a word about somebody else.
    std::unordered_map<std::int64_t, std::string> fullText;
    for (auto& [id, name] : names) fullText[id] = " " + normalizeArabic(name) + " ";
    while (n.step()) {
      if (!fullText.count(n.columnInt(0))) continue;  // an unnamed narrator's entry
      std::string kind = n.columnText(2);
      std::string form = normalizeArabic(n.columnText(1));
      bool trusted = kind == "full" || kind == "kunya" || kind == "shuhra";
      if (kind == "alias" && !form.empty()) {
        auto it = fullText.find(n.columnInt(0));
        trusted = it != fullText.end() && it->second.find(" " + form + " ") != std::string::npos &&
                  form.find(' ') == std::string::npos;
      }
      if (trusted) index.addForm(n.columnInt(0), splitNormalizedTokens(form));
    }
  }
  index.finish();
  if (tableExists(db, "narrator_tahdhib")) {
    SqliteStmt t(db, "SELECT narrator_id, teachers_text, students_text FROM narrator_tahdhib");
    while (t.step()) {
      int i = index.indexOf(t.columnInt(0));
      if (i >= 0) links.add(i, normalizeArabic(t.columnText(1)), normalizeArabic(t.columnText(2)));
    }
  }
  links.finish(index);
}

struct HadithRow {
  std::int64_t id;
  int coll;
  std::string sanad, matn;
};

// The hadiths whose chains the stage reads, in reading order within each collection; the
// explanations read the same, so that they weigh the same evidence.
std::vector<HadithRow> loadHadithRows(sqlite3* db) {
  std::vector<HadithRow> rows;
  SqliteStmt s(db, "SELECT id, collection_id, sanad_ar, matn_ar FROM hadiths WHERE collection_id BETWEEN 1 AND 8 "
               "ORDER BY collection_id, hadith_order, id");
  while (s.step()) {
    rows.push_back({s.columnInt(0), static_cast<int>(s.columnInt(1)), s.columnText(2), s.columnText(3)});
    if (rows.back().coll == kMuwatta) rows.back().sanad = muwattaChainFromMalik(rows.back().sanad);
  }
  return rows;
}

struct CollStats {
  long mentions = 0, resolved = 0, ambiguous = 0, noCandidate = 0, conflicts = 0;
  long hadiths = 0, withChain = 0, unbroken = 0, withCompanion = 0, trees = 0, wide = 0;
  // How the trees end, and the two faults a reader sees at once: a node joined to nothing, and
  // a drawn chain two or more links shorter than the first chain its sanad names.
  long marfu = 0, mawquf = 0, maqtu = 0, withGap = 0, floating = 0, shortTrees = 0;
  std::vector<std::int64_t> floatingExamples, shortExamples;
  std::map<std::string, long> unresolvedNames;
};

// A word that begins or continues a name, also where the Taqrib writes it with the article
// and the chain without ("مفضل بن يونس" for "المفضل بن يونس").
bool isNameWordOrBare(const NarratorIndex& index, const std::string& w) {
  constexpr std::size_t kShortestBare = 6;  // three letters: "عن" and "ان" never qualify
  return index.isNameWord(w) || (w.size() >= kShortestBare && w.rfind("ال", 0) != 0 && index.isNameWord("ال" + w));
}

// The namesake rules kept with the resolver (namesakes.tsv); a broken file stops the build
// with the line at fault rather than resolving by half the rules.
std::vector<NamesakeRule> namesakeRules() {
#ifdef NURVEL_NAMESAKE_RULES_FILE
  return loadNamesakeRules(NURVEL_NAMESAKE_RULES_FILE);
#else
  return {};
#endif
}

// Whether the opening of a matn speaks of the Prophet ﷺ.
bool namesTheProphet(const std::string& matn) {
  constexpr std::size_t kOpening = 600;  // bytes: a hundred words or so
  std::size_t cut = std::min(matn.size(), kOpening);
  while (cut < matn.size() && (static_cast<unsigned char>(matn[cut]) & 0xC0) == 0x80) ++cut;
  std::string t = " " + normalizeArabic(matn.substr(0, cut)) + " ";
  for (const char* w : {" رسول الله ", " النبي ", " نبي الله ", " للنبي ", " بالنبي ", " لرسول الله ", " برسول الله "})
    if (t.find(w) != std::string::npos) return true;
  return false;
}

constexpr const char* kGapLabel = "… لم يُحدَّد";
// Ibn Hajar's tabaqat of the successors, from the senior ones (2) to the junior ones who saw a
// companion or two (5): a report that ends with one of them is maqtu'.
constexpr int kFirstSuccessorTabaqa = 2;
constexpr int kLastSuccessorTabaqa = 5;
constexpr std::size_t kExamplesPerCollection = 8;

// How many links the first chain of a sanad names, read from its words alone and not through
// the parser, so that it can check the parser: each transmission word ("حدثنا", "عن", "سمعت",
// "أن" ...) followed by a name or a kinsman ("أبيه") is one link; "ح" ends the first chain.
int linksInFirstChain(const std::string& sanad, const NameLexicon& isName) {
  std::vector<Token> toks = tokenizeSanad(sanad);
  int links = 0;
  for (size_t i = 0; i < toks.size(); ++i) {
    if (toks[i].kind != Token::Word) continue;
    const std::string& w = toks[i].norm;
    if (w == "ح" || w == "وح") break;
    std::string bare = w.rfind("و", 0) == 0 && canonicalVia(w).empty() ? w.substr(2) : w;
    std::string via = canonicalVia(bare);
    // "ح وحدثنا": the tokenizer keeps no one-letter word, so the turn shows as the compiler's
    // "وحدثنا" / "وأخبرنا" after the first chain has begun.
    if (links > 0 && w.rfind("و", 0) == 0 && (via == "حدثنا" || via == "أخبرنا" || via == "حدثني" || via == "أخبرني")) break;
    if (via.empty() || via == "قال") continue;
    size_t k = i + 1;
    while (k < toks.size() && (toks[k].kind == Token::Comma || (toks[k].kind == Token::Word && !canonicalVia(toks[k].norm).empty() &&
                                                                 canonicalVia(toks[k].norm) != "قال")))
      ++k;
    if (k >= toks.size() || toks[k].kind != Token::Word) continue;
    const std::string& n = toks[k].norm;
    if (n == "النبي" || n == "رسول" || n == "نبي") continue;
    if (isName(n) || n == "ابيه" || n == "ابي" || n == "جده" || n == "امه" || n == "عمه" || n == "رجل") ++links;
    i = k;
  }
  return links;
}

// The sample read by hand before the resolver's last round of changes and frozen since, scored
// collection by collection with every wrong man named: the measure nothing was tuned on.
void reportFrozenSample(sqlite3* db, std::ostream& report) {
#ifdef NURVEL_FROZEN_SAMPLE_FILE
  static const char* names[] = {"", "Bukhari", "Muslim", "Riyad", "Abu Dawud", "Tirmidhi", "Nasa'i", "Ibn Majah", "Muwatta"};
  std::vector<HandChain> sample;
  try {
    sample = loadHandSample(NURVEL_FROZEN_SAMPLE_FILE);
  } catch (const std::exception& e) {
    report << "frozen sample: not scored: " << e.what() << "\n";
    return;
  }
  auto pct = [](long a, long b) {
    std::ostringstream o;
    o << std::fixed << std::setprecision(1) << (b ? 100.0 * a / b : 0.0) << " %";
    return o.str();
  };
  long named = 0, right = 0, wrong = 0;
  report << "frozen sample (" << sample.size() << " hadiths read by hand, never tuned on):\n";
  for (int c = 1; c <= kMuwatta; ++c) {
    SampleScore sc = scoreSample(db, ofCollection(sample, c));
    if (!sc.chains) continue;
    named += sc.named;
    right += sc.right;
    wrong += sc.wrong;
    report << "  " << names[c] << ": " << sc.chains << " hadiths, named " << sc.named << ", right " << sc.right << ", wrong "
           << sc.wrong << "; coverage " << pct(sc.right, sc.named) << ", precision " << pct(sc.right, sc.right + sc.wrong) << "\n";
    if (sc.wrong) report << "    wrong: " << sc.wrongList << "\n";
  }
  report << "  all: named " << named << ", right " << right << ", wrong " << wrong << "; coverage " << pct(right, named)
         << ", precision " << pct(right, right + wrong) << "\n";
#else
  (void)db;
  (void)report;
#endif
}

}  // namespace

void explainHadiths(sqlite3* db, const std::vector<std::int64_t>& ids, std::ostream& os) {
  NarratorIndex index;
  Specials sp;
  TahdhibLinks links;
  loadNarrators(db, index, sp, links);
  std::vector<HadithRow> rows;
  {
    rows = loadHadithRows(db);
  }
  Resolver resolver(index, links);
  resolver.addNamesakeRules(namesakeRules());
  std::vector<HadithWork> work;
  auto lexicon = [&](const std::string& w) { return isNameWordOrBare(index, w); };
  for (const HadithRow& r : rows) {
    if (r.coll == 3) continue;  // Riyad names only the companion (explainLeadIns)
    HadithWork h;
    h.hadithId = r.id;
    h.collection = r.coll;
    h.parsed = parseSanad(r.sanad, r.matn, lexicon);
    work.push_back(std::move(h));
  }
  resolver.resolveAll(work);
  std::map<std::int64_t, std::string> sanads;
  for (const HadithRow& r : rows) sanads[r.id] = r.sanad;
  for (const HadithWork& h : work) {
    if (std::find(ids.begin(), ids.end(), h.hadithId) == ids.end()) continue;
    os << "# hadith " << h.hadithId << ": " << stripTashkil(sanads[h.hadithId]) << "\n";
    os << " links the first chain names: " << linksInFirstChain(sanads[h.hadithId], lexicon) << "\n";
    for (size_t c = 0; c < h.parsed.chains.size(); ++c) {
      const Chain& ch = h.parsed.chains[c];
      os << " chain " << c << (ch.reachesProphet ? " [prophet]" : "") << (ch.followUp ? " [follow-up]" : "")
         << (ch.suspended ? " [suspended]" : "") << "\n";
      for (size_t L = 0; L < ch.levels.size(); ++L)
        for (size_t k = 0; k < ch.levels[L].size(); ++k) {
          const Mention& m = ch.levels[L][k];
          const Slot& s = h.slots[c][L][k];
          os << "  L" << L << " [" << m.via << "] " << m.label << " {";
          for (auto& t : m.tokens) os << t << " ";
          for (auto& a : m.altForms) { os << "| "; for (auto& t : a) os << t << " "; }
          os << "} -> ";
          if (s.resolved >= 0) os << "OK " << index.at(s.resolved).id << " " << index.at(s.resolved).display;
          else {
            os << s.cands.size() << " candidates:";
            for (size_t q = 0; q < s.cands.size() && q < 8; ++q) os << " " << index.at(s.cands[q]).id << ":" << index.at(s.cands[q]).display << "(" << index.at(s.cands[q]).rank << ")";
          }
          os << "\n";
        }
    }
    for (size_t c = 0; c < h.chains.size(); ++c) {
      os << " final chain " << c << ":";
      for (auto& lv : h.chains[c].levels) { os << " <"; for (auto& m : lv) os << m.label << (m.narrator >= 0 ? "" : "?") << ";"; os << ">"; }
      os << "\n";
    }
  }
}

void explainLeadIns(sqlite3* db, const std::vector<std::string>& texts, std::ostream& os) {
  NarratorIndex index;
  Specials sp;
  TahdhibLinks links;
  loadNarrators(db, index, sp, links);
  Resolver resolver(index, links);
  resolver.addNamesakeRules(namesakeRules());
  auto lexicon = [&](const std::string& w) { return isNameWordOrBare(index, w); };
  for (const std::string& t : texts) {
    ResolvedMention r = resolver.resolveCompanionLeadIn(t, lexicon);
    os << t << "\n  -> " << r.label << " {";
    for (auto& w : r.tokens) os << w << " ";
    os << "} ";
    if (r.narrator >= 0) os << "OK " << index.at(r.narrator).id << " " << index.at(r.narrator).display << "\n";
    else os << r.candidates << " candidates\n";
    Mention m;
    m.tokens = r.tokens;
    for (int c : resolver.staticCandidates(m, 3))
      os << "     " << index.at(c).id << " " << index.at(c).display << " [" << index.at(c).tier << " " << index.at(c).rank << "]\n";
  }
}

void buildIsnadTables(sqlite3* db, std::ostream& report) {
  auto t0 = std::chrono::steady_clock::now();
  NarratorIndex index;
  Specials sp;
  TahdhibLinks links;
  loadNarrators(db, index, sp, links);

  std::vector<HadithRow> rows;
  {
    rows = loadHadithRows(db);
  }

  Resolver resolver(index, links);
  resolver.addNamesakeRules(namesakeRules());
  std::vector<HadithWork> work;
  work.reserve(rows.size());
  auto lexicon = [&](const std::string& w) { return isNameWordOrBare(index, w); };
  for (const HadithRow& r : rows) {
    if (r.coll == 3) continue;
    HadithWork h;
    h.hadithId = r.id;
    h.collection = r.coll;
    h.parsed = parseSanad(r.sanad, r.matn, lexicon);
    work.push_back(std::move(h));
  }
  resolver.resolveAll(work);
  std::unordered_map<std::int64_t, std::string> sanadOf;
  std::unordered_set<std::int64_t> matnNamesProphet;
  for (const HadithRow& r : rows) {
    if (r.coll == 3) continue;
    sanadOf[r.id] = r.sanad;
    if (namesTheProphet(r.matn)) matnNamesProphet.insert(r.id);
  }
  auto t1 = std::chrono::steady_clock::now();

  // Writing. A savepoint makes the stage all or nothing, and nests inside the builder's own
  // transaction when it runs in one.
  SqliteTransaction transaction(db, "isnad_stage");
  execSql(db, "DELETE FROM narrator_hadiths; DELETE FROM isnad_edges; DELETE FROM hadith_isnad_trees;");
  SqliteStmt insTree(db, "INSERT INTO hadith_isnad_trees(hadith_id, node_count, chain_count, max_depth, tree_json) VALUES(?,?,?,?,?)");
  SqliteStmt insNH(db, "INSERT INTO narrator_hadiths(narrator_id, hadith_id, collection_id, role) VALUES(?,?,?,?)");
  SqliteStmt setComp(db, "UPDATE hadiths SET primary_companion_id=? WHERE id=?");
  std::map<std::pair<std::int64_t, std::int64_t>, long> edgeCounts;
  std::map<int, CollStats> stats;
  std::unordered_map<std::int64_t, std::array<std::int64_t, kCollectionSlots>> narratorCounts;
  int maxWidth = 0;
  std::int64_t maxWidthHadith = 0;

  for (HadithWork& h : work) {
    CollStats& st = stats[h.collection];
    ++st.hadiths;
    for (const auto& m : h.mentionStats) {
      ++st.mentions;
      if (m.resolved) ++st.resolved;
      else {
        if (m.conflict) ++st.conflicts;
        else if (m.candidates > 1) ++st.ambiguous;
        else if (m.candidates == 0) ++st.noCandidate;
        ++st.unresolvedNames[m.label];
      }
    }
    if (h.chains.empty()) continue;
    ++st.withChain;
    TreeBuilder tb;
    int compiler = tb.node("compiler", sp.compiler.count(h.collection) ? std::optional(sp.compiler[h.collection]) : std::nullopt,
                           sp.compilerLabel.count(h.collection) ? sp.compilerLabel[h.collection] : "", "compiler");
    // The Prophet ﷺ is drawn only when a chain reaches him: never a node joined to nothing.
    int prophet = -1;
    auto prophetNode = [&] {
      if (prophet < 0) prophet = tb.node("prophet", sp.prophet, sp.prophetLabel, "prophet");
      return prophet;
    };
    auto nodeFor = [&](const ResolvedMention& m, const std::string& studentKey) {
      if (m.narrator >= 0) {
        const NarratorEntry& e = index.at(m.narrator);
        return tb.node("id:" + std::to_string(e.id), e.id, e.display, e.tier);
      }
      return tb.node("u:" + m.label + "|" + studentKey, std::nullopt, m.label, "unknown");
    };
    // The top of every chain that stops short of the Prophet, and the chain's index.
    std::vector<std::pair<size_t, std::vector<int>>> openTops;
    // Every chain's top that the Prophet does not stand above, and whether the text goes on.
    std::vector<std::pair<int, bool>> ends;
    for (size_t ci = 0; ci < h.chains.size(); ++ci) {
      const ResolvedChain& c = h.chains[ci];
      const Chain* parsed = ci < h.parsed.chains.size() ? &h.parsed.chains[ci] : nullptr;
      std::vector<int> below{compiler};
      for (size_t L = 0; L < c.levels.size(); ++L) {
        std::vector<int> here;
        for (size_t k = 0; k < c.levels[L].size(); ++k) {
          const ResolvedMention& m = c.levels[L][k];
          int v = nodeFor(m, tb.nodes()[below.front()].key);
          for (int s : below) tb.edge(v, s, m.via);
          here.push_back(v);
          // "ح وحدثنا ... كلهم عن هشام": the earlier chains that stop without a teacher above
          // their last man go on from here. Only from an older generation, so that a misread
          // "جميعا" cannot make a peer or a younger man the teacher.
          bool gathers = parsed && L < parsed->levels.size() && k < parsed->levels[L].size() && parsed->levels[L][k].gathers;
          if (!gathers) continue;
          for (const auto& [chainIndex, tops] : openTops)
            for (int top : tops) {
              if (top == v || std::any_of(tb.edges().begin(), tb.edges().end(), [&](const TreeBuilder::Edge& e) { return e.to == top; }))
                continue;
              const auto& tn = tb.nodes()[top];
              if (m.narrator >= 0 && tn.nid) {
                int ti = index.indexOf(*tn.nid);
                int xr = index.at(m.narrator).rank, tr = ti >= 0 ? index.at(ti).rank : 0;
                if (xr && tr && xr >= tr) continue;
              }
              tb.edge(v, top, m.via);
            }
        }
        below = std::move(here);
      }
      bool topIsCompanion = !c.levels.empty() && std::all_of(c.levels.back().begin(), c.levels.back().end(), [&](const ResolvedMention& m) {
        return m.narrator >= 0 && index.at(m.narrator).sahabi();
      });
      // A companion's report that speaks of the Prophet ﷺ ("أن رسول الله كان ...") goes back
      // to him though no word joins him to the chain; one that does not is the companion's own
      // (mawquf), and ends with him.
      if (c.reachesProphet || (topIsCompanion && !c.cutShort && matnNamesProphet.count(h.hadithId))) {
        for (int v : below) tb.edge(prophetNode(), v, c.prophetVia);
        continue;
      }
      if (c.levels.size() >= 2)  // a lone sheikh of the compiler is more often a chain cut short
        openTops.push_back({ci, below});
      for (int v : below) ends.push_back({v, c.cutShort});
    }
    // Where a chain ends below the Prophet: at a companion (mawquf), at a successor (maqtu'), or
    // where the parser lost the sanad, under a gap that says so.
    bool mawquf = false, maqtu = false, gap = false;
    for (const auto& [top, textGoesOn] : ends) {
      if (std::any_of(tb.edges().begin(), tb.edges().end(), [&](const TreeBuilder::Edge& e) { return e.to == top; })) continue;
      const auto& tn = tb.nodes()[top];
      int ti = tn.nid ? index.indexOf(*tn.nid) : -1;
      if (textGoesOn) {
        int g = tb.node("gap:" + tn.key, std::nullopt, kGapLabel, "gap");
        tb.edge(g, top, "");
        gap = true;
      } else if (ti >= 0 && index.at(ti).sahabi()) {
        mawquf = true;
      } else if (ti >= 0 && index.at(ti).rank >= kFirstSuccessorTabaqa && index.at(ti).rank <= kLastSuccessorTabaqa) {
        maqtu = true;
      }
    }
    tb.mark("end", prophet >= 0 ? "marfu" : mawquf ? "mawquf" : maqtu ? "maqtu" : "");
    if (gap) tb.markIncomplete();
    if (prophet >= 0) ++st.marfu;
    else if (mawquf) ++st.mawquf;
    else if (maqtu) ++st.maqtu;
    if (gap) ++st.withGap;
    {
      int drawn = static_cast<int>(h.chains.front().levels.size());
      int named = linksInFirstChain(sanadOf[h.hadithId], lexicon);
      if (named - drawn >= 2) {
        ++st.shortTrees;
        if (st.shortExamples.size() < kExamplesPerCollection) st.shortExamples.push_back(h.hadithId);
      }
    }
    TreeResult tr = tb.finish(prophet, compiler);
    if (tr.unjoinedNodes) {
      ++st.floating;
      if (st.floatingExamples.size() < kExamplesPerCollection) st.floatingExamples.push_back(h.hadithId);
    }
    insTree.bind(1, h.hadithId).bind(2, tr.nodeCount).bind(3, tr.chainCount).bind(4, tr.maxDepth).bind(5, tr.json);
    insTree.run();
    ++st.trees;
    if (tr.widestLevel > 40) ++st.wide;
    if (tr.widestLevel > maxWidth) {
      maxWidth = tr.widestLevel;
      maxWidthHadith = h.hadithId;
    }
    std::set<std::int64_t> companionsUnderProphet;
    std::set<std::pair<std::int64_t, std::int64_t>> seenEdges;
    const auto& nodes = tb.nodes();
    for (const auto& e : tb.edges()) {
      if (nodes[e.from].nid && nodes[e.to].nid && seenEdges.insert({*nodes[e.from].nid, *nodes[e.to].nid}).second)
        ++edgeCounts[{*nodes[e.from].nid, *nodes[e.to].nid}];
      if (e.from == prophet && nodes[e.to].nid) {
        int i = index.indexOf(*nodes[e.to].nid);
        if (i >= 0 && index.at(i).sahabi()) companionsUnderProphet.insert(*nodes[e.to].nid);
      }
    }
    for (size_t v = 0; v < nodes.size(); ++v) {
      if (static_cast<int>(v) == prophet || static_cast<int>(v) == compiler || !nodes[v].nid) continue;
      bool comp = companionsUnderProphet.count(*nodes[v].nid) > 0;
      insNH.bind(1, *nodes[v].nid).bind(2, h.hadithId).bind(3, h.collection).bind(4, std::string(comp ? "companion" : "narrator"));
      insNH.run();
      ++narratorCounts[*nodes[v].nid][h.collection];
    }
    if (h.primaryCompanion >= 0) {
      ++st.withCompanion;
      setComp.bind(1, index.at(h.primaryCompanion).id).bind(2, h.hadithId);
      setComp.run();
    }
    if (h.unbroken) ++st.unbroken;
  }

  // Riyad al-Salihin: only the companion of the lead-in, no tree. "وعنه" / "وعنها" is the
  // companion of the hadith before it.
  int previousCompanion = -1;
  for (const HadithRow& r : rows) {
    if (r.coll != 3) continue;
    CollStats& st = stats[3];
    ++st.hadiths;
    const std::string& text = r.sanad.empty() ? r.matn : r.sanad;
    std::vector<std::string> first = splitNormalizedTokens(normalizeArabic(text.substr(0, std::min<size_t>(text.size(), 40))));
    bool same = !first.empty() && (first[0] == "وعنه" || first[0] == "وعنها" || first[0] == "عنه" || first[0] == "عنها");
    ResolvedMention lead;
    if (same) {
      lead.narrator = previousCompanion;
      lead.label = first[0];
    } else {
      lead = resolver.resolveCompanionLeadIn(text, lexicon);
    }
    previousCompanion = lead.narrator;
    ++st.mentions;
    if (lead.narrator >= 0) {
      ++st.resolved;
      ++st.withCompanion;
      std::int64_t nid = index.at(lead.narrator).id;
      setComp.bind(1, nid).bind(2, r.id);
      setComp.run();
      insNH.bind(1, nid).bind(2, r.id).bind(3, 3).bind(4, std::string("companion"));
      insNH.run();
      ++narratorCounts[nid][3];
    } else {
      if (lead.candidates > 1) ++st.ambiguous;
      else if (lead.candidates == 0) ++st.noCandidate;
      ++st.unresolvedNames[lead.label.empty() ? "(لا اسم)" : lead.label];
    }
  }

  SqliteStmt insEdge(db, "INSERT INTO isnad_edges(teacher_id, student_id, occurrence_count) VALUES(?,?,?)");
  for (const auto& [k, n] : edgeCounts) {
    insEdge.bind(1, k.first).bind(2, k.second).bind(3, static_cast<std::int64_t>(n));
    insEdge.run();
  }
  // Counts from the rows just written (one row per narrator and hadith).
  execSql(db, "UPDATE narrators SET hadith_count_bukhari=0, hadith_count_muslim=0, hadith_count_riyad=0, hadith_count_total=0");
  {
    SqliteStmt upd(db, "UPDATE narrators SET hadith_count_bukhari=?, hadith_count_muslim=?, hadith_count_riyad=?, "
                 "hadith_count_total=? WHERE id=?");
    for (const auto& [nid, c] : narratorCounts) {
      std::int64_t total = 0;
      for (std::int64_t n : c) total += n;
      upd.bind(1, c[1]).bind(2, c[2]).bind(3, c[3]).bind(4, total).bind(5, nid);
      upd.run();
    }
  }
  if (tableExists(db, "narrator_collection_counts")) {
    execSql(db, "DELETE FROM narrator_collection_counts");
    SqliteStmt ins(db, "INSERT INTO narrator_collection_counts(narrator_id, collection_id, hadith_count) VALUES(?,?,?)");
    for (const auto& [nid, c] : narratorCounts)
      for (int coll = 1; coll < kCollectionSlots; ++coll)
        if (c[coll] > 0) ins.bind(1, nid).bind(2, coll).bind(3, c[coll]).run();
  }
  transaction.commit();
  auto t2 = std::chrono::steady_clock::now();

  auto pct = [](long a, long b) {
    std::ostringstream o;
    o << std::fixed << std::setprecision(1) << (b ? 100.0 * a / b : 0.0) << " %";
    return o.str();
  };
  static const char* names[] = {"", "Bukhari", "Muslim", "Riyad", "Abu Dawud", "Tirmidhi", "Nasa'i", "Ibn Majah", "Muwatta"};
  auto examples = [](const std::vector<std::int64_t>& floating, const std::vector<std::int64_t>& shortOnes) {
    std::ostringstream o;
    if (!floating.empty()) {
      o << "; joined to nothing in";
      for (auto id : floating) o << " " << id;
    }
    if (!shortOnes.empty()) {
      o << "; short, e.g.";
      for (auto id : shortOnes) o << " " << id;
    }
    return o.str();
  };
  report << "== Isnad chains ==\n";
  for (auto& [coll, st] : stats) {
    report << names[coll] << ": hadiths " << st.hadiths << ", mentions " << st.mentions << ", resolved " << st.resolved
           << " (" << pct(st.resolved, st.mentions) << "), ambiguous " << st.ambiguous << ", no candidate "
           << st.noCandidate << ", undone for breaking the tabaqa order " << st.conflicts << "\n";
    if (coll != 3)
      report << "  trees ending with the Prophet " << st.marfu << ", with a companion (mawquf) " << st.mawquf
             << ", with a successor (maqtu') " << st.maqtu << "; with a gap where the chain was lost " << st.withGap << " ("
             << pct(st.withGap, st.trees) << ")\n  trees with a node joined to nothing " << st.floating
             << ", trees two or more links shorter than the sanad's first chain " << st.shortTrees << " ("
             << pct(st.shortTrees, st.trees) << ")" << examples(st.floatingExamples, st.shortExamples) << "\n";
    if (coll != 3)
      report << "  trees " << st.trees << ", unbroken Prophet-to-compiler " << st.unbroken << " ("
             << pct(st.unbroken, st.hadiths) << "), with companion " << st.withCompanion << " ("
             << pct(st.withCompanion, st.hadiths) << "), levels wider than 40: " << st.wide << "\n";
    else
      report << "  companion found " << st.withCompanion << " (" << pct(st.withCompanion, st.hadiths) << ")\n";
    std::vector<std::pair<long, std::string>> top;
    for (auto& [n, c] : st.unresolvedNames) top.push_back({c, n});
    std::sort(top.begin(), top.end(), [](auto& a, auto& b) { return a.first != b.first ? a.first > b.first : a.second < b.second; });
    report << "  most frequent unresolved:";
    for (size_t i = 0; i < top.size() && i < 20; ++i) report << (i ? "، " : " ") << top[i].second << " (" << top[i].first << ")";
    report << "\n";
  }
  report << "widest tree level: " << maxWidth << " nodes (hadith id " << maxWidthHadith << ")\n";
  report << "isnad edges: " << edgeCounts.size() << "\n";
  // The chains read by hand, scored against the trees just written; those of the Sunan and
  // the Muwatta collection by collection.
  std::vector<std::pair<std::string, std::vector<HandChain>>> samples = {
      {"hand-checked sample (chosen)", readingSample()},
      {"hand-checked sample (random, first)", firstRandomSample()},
      {"hand-checked sample (random, second)", secondRandomSample()},
      {"hand-checked sample (random, third)", thirdRandomSample()}};
  for (int c = 4; c <= kMuwatta; ++c)
    samples.push_back({std::string("hand-checked sample (random, ") + names[c] + ")", ofCollection(sunanRandomSample(), c)});
  for (const auto& [what, sample] : samples) {
    SampleScore sc = scoreSample(db, sample);
    if (!sc.trees) continue;
    report << what << ": " << sc.chains << " chains, named narrators " << sc.named << ", resolved right " << sc.right
           << ", wrong " << sc.wrong << ", unresolved " << sc.named - sc.right - sc.wrong << "; precision "
           << pct(sc.right, sc.right + sc.wrong) << ", coverage " << pct(sc.right, sc.named) << "\n";
    if (sc.wrong) report << "  wrong: " << sc.wrongList << "\n";
  }
  reportFrozenSample(db, report);
  report << "isnad stage time: parse+resolve "
         << std::chrono::duration_cast<std::chrono::milliseconds>(t1 - t0).count() << " ms, trees+write "
         << std::chrono::duration_cast<std::chrono::milliseconds>(t2 - t1).count() << " ms\n";
}

}  // namespace nurvel::isnad
