/*
 * Builds the read-only hadith database from the data directory into a temporary file, which is
 * renamed over the target only after every stage succeeds. Builder::run calls the stages in a
 * fixed order over one SqliteDb and one BuildReport: schema and source credits, the Sahihs, Riyad
 * and the Sunan, narrators, the optional isnad stage, then lexicons, counts, full-text and stem
 * indexes, parallels, ranked lists and indexes. Each collection passes through repair passes and
 * then insertCollection, which mends texts and assigns ids that later steps read back. printCounts
 * prints the gathered lines, then checkSizes throws on undersized tables, aborting the build.
 */
#include "builder.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>

#include "build_report.h"
#include "core/arabic_norm.h"
#include "data/asset_installer.h"
#include "data/ranked_lists.h"
#include "data/schema.h"
#include "lexicons.h"
#include "lk_corpus.h"
#include "narrator_ids.h"
#include "narrator_stage.h"
#include "parallels.h"
#include "riyad.h"
#include "sqlite_handle.h"
#include "sources.h"
#include "split_repair.h"
#include "printed_sweep.h"
#include "split_boundary.h"
#include "standard_number_gaps.h"
#include "sunan.h"
#include "grades.h"
#include "standard_numbers.h"
#include "stem_index.h"
#include "stage_types.h"
#include "text_mending.h"
#include "text_util.h"
#include "tirmidhi_words.h"
#include "verdict_attribution.h"

#ifdef NURVEL_HAS_ISNAD_STAGE
#include "isnad/isnad_stage.h"
#endif

namespace nurvel::builder {
namespace {

namespace fs = std::filesystem;

// Minimum row counts that checkSizes demands per table. The sample floors of 1 only require that
// each table is not empty.
struct Expected {
  long long bukhari, muslim, riyad, narrators, nihaya, mughith;
};
// A full build far below these sizes means a broken or truncated source; it must not ship.
constexpr Expected kExpectedFull{7000, 7000, 1800, 8500, 4000, 2000};
constexpr Expected kExpectedSample{1, 1, 1, 1, 1, 1};

// One row of the collections table. hasFullIsnad is bound unchanged as the 0/1 value of
// has_full_isnad.
struct CollectionDef {
  int id;
  const char* slug;
  const char* titleAr;
  const char* authorAr;
  int deathHijri;
  int hasFullIsnad;
};
// Ids 1 to 3 are inserted at the start of run; the others only by loadSunan once their sources are
// found. printCounts lists every entry here.
constexpr CollectionDef kCollections[] = {
    {1, "bukhari", "صحيح البخاري", "محمد بن إسماعيل البخاري", 256, 1},
    {2, "muslim", "صحيح مسلم", "مسلم بن الحجاج النيسابوري", 261, 1},
    {3, "riyad", "رياض الصالحين", "يحيى بن شرف النووي", 676, 0},
    {4, "abudawud", "سنن أبي داود", "سليمان بن الأشعث السجستاني", 275, 1},
    {5, "tirmidhi", "جامع الترمذي", "محمد بن عيسى الترمذي", 279, 1},
    {6, "nasai", "سنن النسائي", "أحمد بن شعيب النسائي", 303, 1},
    {7, "ibnmajah", "سنن ابن ماجه", "محمد بن يزيد بن ماجه القزويني", 273, 1},
    {8, "malik", "موطأ مالك", "مالك بن أنس", 179, 1},
};

// The Sunan and the Muwatta: the corpus directory (none for the Muwatta) and the numbered
// edition, with the least rows a sound full build has.
struct SunanSource {
  int collectionId;
  const char* corpusDir;
  const char* editionFile;
  const char* name;
  long long expectedRows;
  const char* printedEdition;  // the OpenITI text of the printed edition: babs and the number sweep
};
// loadSunan walks these in order. checkSizes enforces expectedRows only in a full build.
constexpr SunanSource kSunan[] = {
    {4, "lk-hadith-corpus/AbuDaud", "ara-abudawud.sqlite", "Abu Dawud", 5000,
     "openiti-0275ah/0275AbuDawudSijistani.Sunan.Shamela0001726-ara1.txt"},
    {5, "lk-hadith-corpus/Tirmizi", "ara-tirmidhi.sqlite", "Tirmidhi", 3900,
     "openiti-0300ah/0279Tirmidhi.Sunan.Shamela0001435-ara1.txt"},
    {6, "lk-hadith-corpus/Nesai", "ara-nasai.sqlite", "Nasa'i", 5500,
     "openiti-0325ah/0303Nasai.SunanSughra.Shamela0000829-ara1.txt"},
    {7, "lk-hadith-corpus/IbnMaja", "ara-ibnmajah.sqlite", "Ibn Majah", 4300,
     "openiti-0275ah/0273IbnMaja.Sunan.Shamela0001198-ara1.txt"},
    {8, nullptr, "ara-malik.sqlite", "Muwatta", 1800,
     "openiti-0200ah/0179MalikIbnAnas.Muwatta.Shamela0001699-ara1.completed.txt"},
};

// Auxiliary tables for the isnad stage; dropped before the file is finalised.
constexpr const char* kAuxSql = R"SQL(
CREATE TABLE narrator_sigla (narrator_id INTEGER NOT NULL, sigla TEXT NOT NULL);
CREATE TABLE narrator_names (narrator_id INTEGER NOT NULL, name_norm TEXT NOT NULL, kind TEXT NOT NULL);
CREATE TABLE narrator_tahdhib (narrator_id INTEGER NOT NULL, teachers_text TEXT, students_text TEXT);
CREATE TABLE narrator_kashif_links (narrator_id INTEGER NOT NULL, role TEXT NOT NULL, name_norm TEXT NOT NULL);
)SQL";
// Run near the end of run unless keepWorkTables is set. It must follow fillFts, which still reads
// narrator_names for the narrators' other names.
constexpr const char* kDropAuxSql = R"SQL(
DROP TABLE IF EXISTS narrator_sigla;
DROP TABLE IF EXISTS narrator_names;
DROP TABLE IF EXISTS narrator_tahdhib;
DROP TABLE IF EXISTS narrator_kashif_links;
)SQL";

class Builder {
 public:
  Builder(const BuildOptions& opt, SqliteDb& db, BuildReport& report)
      : opt_(opt), db_(db), report_(report) {}

  // The mending table is read before any collection is inserted because insertCollection mends
  // every row through mend. Schema and auxiliary tables are created outside the transactions. The
  // first transaction covers sources, collections and narrators, and the isnad stage runs between
  // the two transactions, outside both.
  void run() {
    if (!opt_.textMendingPath.empty()) mending_ = readTextMending(opt_.textMendingPath);
    db_.exec(kSchemaSql);
    db_.exec(kAuxSql);
    SqliteTransaction sources(db_.handle(), "sources");
    insertSources();
    SqliteStmt(db_.handle(), "INSERT INTO build_info(key, value) VALUES ('edition', ?)")
        .bind(1, opt_.sample ? "sample" : "full")
        .run();
    insertCollections();
    loadLkCollection(1, "lk-hadith-corpus/Bukhari", NumberKind::Bukhari);
    loadLkCollection(2, "lk-hadith-corpus/Muslim", NumberKind::Muslim);
    loadRiyad();
    for (const SunanSource& src : kSunan) loadSunan(src);
    linkRiyadToSunan(db_, report_);
    loadNarrators(opt_.dataDir, db_, report_, opt_.knownNamesPath, !opt_.sample);
    sources.commit();
#ifdef NURVEL_HAS_ISNAD_STAGE
    report_.section("Isnad stage");
    nurvel::isnad::buildIsnadTables(db_.handle(), report_.out());
#else
    report_.section("Isnad stage") << "  not built in; isnad tables left empty\n";
#endif
    // Placed after the narrators and the isnad stage have written narrator_hadiths, so Malik's
    // links are added only to Muwatta rows that lack one.
    countMuwattaUnderMalik();
    SqliteTransaction finish(db_.handle(), "lexicons_counts_indexes");
    loadLexicons(opt_.dataDir, db_, report_);
    // Recomputes both totals from the written rows, replacing the zeros that insertCollectionRow
    // inserted.
    updateCounts();
    fillFts();
    fillStemIndexes(db_, report_);
    buildParallels(db_, report_);
    // Must come after fillFts and before writeSearchLists, whose lists are ranked from the merged
    // index.
    optimizeFts();
    writeSearchLists();
    // Indexes are created after the bulk inserts, so those inserts did not have to maintain them.
    db_.exec(kIndexSql);
    if (!opt_.keepWorkTables) db_.exec(kDropAuxSql);
    finish.commit();
    // printCounts runs before checkSizes, so the whole report is printed even when checkSizes then
    // throws.
    printCounts();
    checkSizes();
  }

 private:
  // Source ids are assigned 1, 2, 3 and so on in the order sourceCredits returns them, so each id
  // depends on that order.
  void insertSources() {
    SqliteStmt st(db_.handle(),
                  "INSERT INTO sources(id, title, edition, repository, licence, used_for) VALUES (?,?,?,?,?,?)");
    int id = 0;
    for (const SourceCredit& s : sourceCredits()) {
      st.bind(1, ++id).bind(2, s.title).bind(3, s.edition).bind(4, s.repository).bind(5, s.licence);
      st.bind(6, s.usedFor).run();
    }
  }

  void insertCollections() {
    for (const CollectionDef& c : kCollections)
      if (c.id <= 3) insertCollectionRow(c.id);  // the others when their sources are loaded
  }

  // Inserts nothing when id is not in kCollections. hadith_count and book_count start at 0 until
  // updateCounts fills them.
  void insertCollectionRow(int id) {
    for (const CollectionDef& c : kCollections)
      if (c.id == id)
        SqliteStmt(db_.handle(),
                   "INSERT INTO collections(id, slug, title_ar, author_ar, author_death_hijri, has_full_isnad,"
                   " hadith_count, book_count) VALUES (?,?,?,?,?,?,0,0)")
            .bind(1, c.id)
            .bind(2, c.slug)
            .bind(3, c.titleAr)
            .bind(4, c.authorAr)
            .bind(5, c.deathHijri)
            .bind(6, c.hasFullIsnad)
            .run();
  }

  // The numbered edition the corpus rows are aligned to; absent only from the sample data.
  std::optional<std::vector<ReferenceRow>> loadReference(NumberKind kind) {
    fs::path dir = fs::path(opt_.dataDir) / "fawaz-hadith-api";
    if (kind == NumberKind::Bukhari) {
      fs::path db = dir / "ara-bukhari.sqlite";
      if (!fs::exists(db)) return std::nullopt;
      return loadBukhariReference(db.string());
    }
    // Muslim's reference needs both the sqlite edition and the number table. If either is missing,
    // it counts as no edition, which loadLkCollection turns into an error in a full build.
    fs::path db = dir / "ara-muslim.sqlite", tsv = dir / "muslim-numbers.tsv";
    if (!fs::exists(db) || !fs::exists(tsv)) return std::nullopt;
    return loadMuslimReference(db.string(), tsv.string());
  }

  void loadLkCollection(int collectionId, const std::string& rel, NumberKind kind) {
    fs::path dir = fs::path(opt_.dataDir) / rel;
    // A missing corpus directory is fatal even in a sample build, unlike a missing numbered
    // edition.
    if (!fs::is_directory(dir)) throw std::runtime_error("missing source directory " + dir.string());
    std::vector<LkBook> books = nurvel::builder::loadLkCollection(dir.string(), rel, report_);
    // Both passes take the same reference, and the gap pass runs on books already renumbered by
    // the first.
    if (auto reference = loadReference(kind)) {
      applyStandardNumbers(books, *reference, kind, report_);
      fillStandardNumberGaps(books, *reference, kind, report_);
    } else {
      if (!opt_.sample) throw std::runtime_error("missing the numbered edition in " + (fs::path(opt_.dataDir) / "fawaz-hadith-api").string());
      report_.section(std::string("Standard numbers ") + rel) << "  no numbered edition in the sample data: corpus numbers kept\n";
    }
    std::vector<BookInput> input;
    std::int64_t corpusRow = 0;
    for (LkBook& b : books) {
      BookInput bi;
      bi.bookNumber = b.number;
      bi.titleAr = b.titleAr;
      std::map<std::string, std::size_t> seen;
      for (LkHadith& h : b.hadiths) {
        // The split is repaired before the emptiness counts, so a row whose chain was moved back
        // is not counted as having an empty sanad.
        SplitRepair fixed = repairSanadMatnSplit(h.sanad, h.matn);
        if (fixed.changed) {
          report_.count("split repaired " + std::to_string(collectionId));
          report_.warning(h.file, h.line, "chain moved from the matn back to the sanad", h.number);
          h.sanad = std::move(fixed.sanad);
          h.matn = std::move(fixed.matn);
        }
        if (h.matn.empty()) {
          // Muslim's follow-up chains ("... بهذا الإسناد مثله") have no matn of their own;
          // they are real entries of the book and keep their row.
          report_.count("empty matn " + std::to_string(collectionId));
        }
        if (h.sanad.empty()) report_.count("empty sanad " + std::to_string(collectionId));
        HadithInput hi;
        hi.number = h.number;
        hi.sanad = std::move(h.sanad);
        hi.matn = std::move(h.matn);
        if (!h.bab.empty()) {
          // al-Bukhari's chapters are all "باب …"; the corpus keeps only what follows the word.
          if (collectionId == 1 && !startsWith(normalizeArabic(h.bab), "باب")) h.bab = "باب " + h.bab;
          hi.bab = std::move(h.bab);
        }
        hi.file = h.file;
        hi.line = h.line;
        // The corpus rows keep the ids of their places; the reports added from the numbered
        // edition take ids after them.
        if (!startsWith(h.file, "fawaz-hadith-api/")) hi.id = collectionId * kHadithIdBase + (++corpusRow);
        bi.hadiths.push_back(std::move(hi));
      }
      input.push_back(std::move(bi));
    }
    insertCollection(collectionId, input);
  }

  void loadSunan(const SunanSource& src) {
    const fs::path edition = fs::path(opt_.dataDir) / "fawaz-hadith-api" / src.editionFile;
    const fs::path corpusDir = src.corpusDir ? fs::path(opt_.dataDir) / src.corpusDir : fs::path();
    // In a full build any missing source is an error. In a sample build the collection is skipped
    // before its collections row exists, so printCounts shows 0 for it.
    if (!fs::exists(edition) || (src.corpusDir && !fs::is_directory(corpusDir))) {
      if (!opt_.sample)
        throw std::runtime_error("missing the sources of " + std::string(src.name) + ": " + edition.string() +
                                 (src.corpusDir ? " and " + corpusDir.string() : std::string()));
      report_.section(std::string(src.name)) << "  not in the sample data: collection left out\n";
      return;
    }
    insertCollectionRow(src.collectionId);
    std::vector<LkBook> corpus;
    if (src.corpusDir) corpus = nurvel::builder::loadLkCollection(corpusDir.string(), src.corpusDir, report_);
    SunanReference reference = loadSunanReference(edition.string());
    if (src.collectionId == 8) useMuwattaKitabTitles(reference, report_);
    // Combines the corpus books, empty for the Muwatta, with the numbered edition into the book
    // list that every later step edits in place.
    std::vector<BookInput> books = mergeSunan(corpus, reference, src.name, report_);
    // Ids are fixed before the printed edition can add or drop rows, so each id comes from the
    // row's place in the merged sources. The third row of collection 4 gets 4*kHadithIdBase+3.
    presetIds(src.collectionId, books);
    const fs::path printed = fs::path(opt_.dataDir) / src.printedEdition;
    if (fs::exists(printed)) {
      PrintedSweepOptions sweep;
      sweep.numbers = src.collectionId != 8;  // the Muwatta's printed numbers restart in each kitab
      applyPrintedEdition(books, readPrintedEdition(printed.string()), src.name, sweep, report_);
    } else {
      report_.section(std::string(src.name) + " printed edition")
          << "  " << printed.string() << " not found: babs and numbers as the other editions give them\n";
    }
    // On each row, repairSanadMatnSplit runs before mendChainBoundary. Each pass replaces sanad
    // and matn only when it reports a change.
    for (BookInput& b : books)
      for (HadithInput& h : b.hadiths) {
        SplitRepair fixed = repairSanadMatnSplit(h.sanad, h.matn);
        if (fixed.changed) {
          report_.count("split repaired " + std::to_string(src.collectionId));
          h.sanad = std::move(fixed.sanad);
          h.matn = std::move(fixed.matn);
        }
        if (SplitRepair bound = mendChainBoundary(h.sanad, h.matn, src.collectionId == 8); bound.changed) {
          report_.count("split boundary mended " + std::to_string(src.collectionId));
          h.sanad = std::move(bound.sanad);
          h.matn = std::move(bound.matn);
        }
      }
    // Runs after the split repairs, so the compiler's words are attached to the repaired texts.
    // Only the Jami' (id 5) gets this pass.
    if (src.collectionId == kJamiId) attachCompilerWords(books, editionTexts(reference), printedJami(), report_);
    // Empty parts are counted after every repair pass, so the counts describe the texts that are
    // written.
    for (BookInput& b : books)
      for (HadithInput& h : b.hadiths) {
        if (h.matn.empty()) report_.count("empty matn " + std::to_string(src.collectionId));
        if (h.sanad.empty()) report_.count("empty sanad " + std::to_string(src.collectionId));
      }
    insertCollection(src.collectionId, books);
    // Comments and grades come after insertCollection because it writes each final id back into
    // h.id, which these rows reference.
    insertComments(books);
    insertGrades(books, src.collectionId, src.name);
  }

  // The ids the rows of the sources take by their place, before rows are added or left out.
  static void presetIds(int collectionId, std::vector<BookInput>& books) {
    std::int64_t order = 0;
    for (BookInput& b : books)
      for (HadithInput& h : b.hadiths) h.id = collectionId * kHadithIdBase + (++order);
  }


  static constexpr int kJamiId = 5;

  // Maps each edition number to its text and skips rows without text. For a repeated number,
  // emplace keeps the first text.
  static std::map<std::string, std::string> editionTexts(const SunanReference& reference) {
    std::map<std::string, std::string> out;
    for (const SunanReferenceRow& r : reference.rows)
      if (!r.text.empty()) out.emplace(r.number, r.text);
    return out;
  }

  // The printed Jami' is a second witness for his verdicts; the sample data has none.
  std::map<std::string, std::string> printedJami() {
    // An absent file gives an empty map, which is passed on to attachCompilerWords as it is.
    const fs::path p = fs::path(opt_.dataDir) / "openiti-0300ah" / "0279Tirmidhi.Sunan.Shamela0001435-ara1.txt";
    if (!fs::exists(p)) return {};
    return loadPrintedJami(p.string());
  }

  // Every stored comment gets the same fixed author string, whatever collection passes through
  // here. Rows without a comment, or with an empty one, are skipped.
  void insertComments(const std::vector<BookInput>& books) {
    SqliteStmt st(db_.handle(), "INSERT INTO hadith_comments(hadith_id, author_ar, comment_ar) VALUES (?,?,?)");
    for (const BookInput& b : books)
      for (const HadithInput& h : b.hadiths)
        if (h.comment && !h.comment->empty()) st.bind(1, h.id).bind(2, "الترمذي").bind(3, *h.comment).run();
  }

  void insertGrades(const std::vector<BookInput>& books, int collectionId, const std::string& name) {
    SqliteStmt st(db_.handle(),
                  "INSERT INTO hadith_grades(hadith_id, scholar_order, scholar_ar, scholar_source, grade_ar, grade_source,"
                  " grade_class) VALUES (?,?,?,?,?,?,?)");
    VerdictTally tally;
    for (const BookInput& b : books)
      for (const HadithInput& h : b.hadiths) {
        // scholar_order restarts at 0 for each hadith and follows the order placeVerdicts returns.
        // One tally runs across all rows of the collection.
        int order = 0;
        for (const PlacedVerdict& v : placeVerdicts(collectionId, h.number, h.grades, h.compilerVerdict, tally)) {
          st.bind(1, h.id).bind(2, order++).bind(3, v.scholarAr).bind(4, v.scholarSource).bind(5, v.gradeAr);
          st.bind(6, v.gradeSource).bind(7, v.gradeClass).run();
        }
      }
    // The tally is printed once per collection: labels as found in the source, those folded, those
    // written, and wordings kept untranslated with their counts.
    auto& out = report_.section(name + " named verdicts");
    for (const auto& [label, n] : tally.before) out << "  in the source under " << label << ": " << n << '\n';
    for (const auto& [label, n] : tally.folded) out << "  folded " << label << ": " << n << '\n';
    for (const auto& [label, n] : tally.after) out << "  written under " << label << ": " << n << '\n';
    for (const auto& [words, n] : tally.untranslated) out << "  kept in the source's words: " << words << " (" << n << ")\n";
  }

  void loadRiyad() {
    std::vector<BookInput> books = loadRiyadBooks(opt_.dataDir, report_);
    insertCollection(3, books);
    // linkRiyad runs after insertCollection, so it sees the ids that insertCollection wrote back
    // into the books.
    linkRiyad(db_, books, report_);
  }

 public:
  // Inserts books and hadiths of one collection in reading order.
  void insertCollection(int collectionId, std::vector<BookInput>& books) {
    SqliteStmt bookSt(db_.handle(),
                      "INSERT INTO books(id, collection_id, book_number, title_ar, hadith_count,"
                      " first_hadith_number, last_hadith_number) VALUES (?,?,?,?,?,?,?)");
    SqliteStmt hadSt(db_.handle(),
                     "INSERT INTO hadiths(id, collection_id, book_id, hadith_number, hadith_order, sanad_ar,"
                     " matn_ar, has_tashkil, primary_companion_id, source_citation_ar, linked_sahih_hadith_id,"
                     " bab_ar) VALUES (?,?,?,?,?,?,?,?,NULL,?,NULL,?)");
    std::int64_t order = 0;
    std::map<std::string, int> numberUse;
    int bookOrdinal = 0;
    // A row may come with its id: the rows of the sources keep the id their place gave them
    // before the printed editions and the numbered editions added or left out rows, so a
    // hadith id (a bookmark, a fixture) still names the same hadith; the added rows take ids
    // after them.
    std::int64_t fresh = 0;
    // fresh starts at the largest preset id, so rows without an id are numbered after every preset
    // one. When no row has an id, fresh stays 0 and ids follow hadith_order instead.
    for (const BookInput& b : books)
      for (const HadithInput& h : b.hadiths) fresh = std::max(fresh, h.id);
    for (BookInput& b : books) {
      // An empty book gets no row and does not use up a book ordinal, so book ids stay
      // consecutive.
      if (b.hadiths.empty()) continue;
      std::int64_t bookId = collectionId * kBookIdBase + (++bookOrdinal);
      bookSt.bind(1, bookId).bind(2, collectionId).bind(3, b.bookNumber).bind(4, b.titleAr);
      bookSt.bind(5, static_cast<std::int64_t>(b.hadiths.size()));
      // The range comes from the first and last rows in reading order, not from the smallest and
      // largest numbers.
      bookSt.bind(6, b.hadiths.front().number).bind(7, b.hadiths.back().number).run();
      for (HadithInput& h : b.hadiths) {
        // Mending happens before the tashkil test and the insert, so both see the mended text.
        mend(collectionId, h);
        ++order;
        // With preset ids up to B+5000 (B = collectionId*kHadithIdBase), a row added later takes
        // B+5001 and the next one B+5002. When no ids are preset, row n gets B+n.
        std::int64_t id = h.id ? h.id : fresh ? ++fresh : collectionId * kHadithIdBase + order;
        // The id is written back because insertComments, insertGrades and linkRiyad read h.id
        // after this call.
        h.id = id;
        // Only the second use of a number is reported, so a number used three times counts once as
        // a duplicate. All such rows are kept.
        if (++numberUse[h.number] == 2) {
          report_.count("duplicate numbers " + std::to_string(collectionId));
          report_.warning(h.file, h.line,
                          "hadith number shared with an earlier row (kept: the texts differ)");
        }
        bool tashkil = hasTashkil(h.matn) || hasTashkil(h.sanad);
        hadSt.bind(1, id).bind(2, collectionId).bind(3, bookId).bind(4, h.number).bind(5, order);
        hadSt.bind(6, h.sanad).bind(7, h.matn).bind(8, tashkil ? 1 : 0).bind(9, h.citation).bind(10, h.bab).run();
      }
      bookLines_[collectionId].push_back(b.titleAr + ": " + std::to_string(b.hadiths.size()));
    }
  }

 private:
  // The sources' broken texts, mended before they are written (text_mending.tsv); what is
  // still corrupted afterwards is listed for the next reviewer.
  void mend(int collectionId, HadithInput& h) {
    // Every mend for this collection and number is tried. Each one replaces the first occurrence
    // of its text in the sanad, or failing that in the matn, never both. A mend whose text is not
    // found is still listed in the report.
    for (const TextMend& m : mending_.mends) {
      if (m.collectionId != collectionId || m.number != h.number) continue;
      bool done = false;
      for (std::string* t : {&h.sanad, &h.matn})
        if (std::size_t at = t->find(m.from); !done && at != std::string::npos) {
          t->replace(at, m.from.size(), m.to);
          done = true;
        }
      mendLines_.push_back(std::to_string(collectionId) + ' ' + h.number + ": " +
                           (done ? "mended" : "text not found, left as it is") + " (" + m.from + " -> " + m.to + ")");
    }
    // The removed commas are counted over sanad, matn and, when present, the comment, and added
    // under a per-collection key.
    int commas = removeCommasInsideNames(h.sanad, mending_) + removeCommasInsideNames(h.matn, mending_);
    if (h.comment) commas += removeCommasInsideNames(*h.comment, mending_);
    if (commas) report_.count("commas inside names removed " + std::to_string(collectionId), commas);
    // The corruption check runs after all mending, so only what is still broken is listed.
    for (const std::string* t : {&h.sanad, &h.matn})
      if (std::string bad = corruptedExcerpt(*t); !bad.empty())
        corruptLines_.push_back(std::to_string(collectionId) + ' ' + h.number + ": " + bad);
  }

  void updateCounts() {
    db_.exec(
        "UPDATE collections SET hadith_count = (SELECT COUNT(*) FROM hadiths h WHERE h.collection_id = collections.id),"
        " book_count = (SELECT COUNT(*) FROM books b WHERE b.collection_id = collections.id)");
  }

  void fillFts() {
    {
      // Each FTS rowid is the source row's id, so a match maps straight back to its row. Texts are
      // stored as normalizeArabic gives them.
      SqliteStmt sel(db_.handle(), "SELECT id, matn_ar, sanad_ar FROM hadiths ORDER BY id");
      SqliteStmt ins(db_.handle(), "INSERT INTO hadiths_fts(rowid, matn, sanad) VALUES (?,?,?)");
      while (sel.step())
        ins.bind(1, sel.columnInt(0))
            .bind(2, normalizeArabic(sel.columnText(1)))
            .bind(3, normalizeArabic(sel.columnText(2)))
            .run();
    }
    {
      SqliteStmt sel(db_.handle(),
                     "SELECT id, name_ar, display_name_ar, COALESCE(kunya_ar,'') || ' ' || COALESCE(shuhra_ar,'')"
                     " || ' ' || COALESCE(laqab_ar,'') FROM narrators ORDER BY id");
      SqliteStmt aliases(db_.handle(),
                         "SELECT name_norm FROM narrator_names WHERE narrator_id = ? AND kind IN ('alias', 'known') ORDER BY rowid");
      SqliteStmt ins(db_.handle(), "INSERT INTO narrators_fts(rowid, name, display_name, other_names) VALUES (?,?,?,?)");
      while (sel.step()) {
        std::int64_t id = sel.columnInt(0);
        std::string other = normalizeArabic(sel.columnText(3));
        aliases.bind(1, id);
        while (aliases.step()) other += " " + aliases.columnText(0);
        // reset lets the same alias statement run again for the next narrator id. The appended
        // aliases are normalized again together with the other names.
        aliases.reset();
        ins.bind(1, id)
            .bind(2, normalizeArabic(sel.columnText(1)))
            .bind(3, normalizeArabic(sel.columnText(2)))
            .bind(4, normalizeArabic(other))
            .run();
      }
    }
    {
      SqliteStmt sel(db_.handle(),
                     "SELECT id, headword_ar, COALESCE(root_ar,''), definition_ar FROM dictionary_entries ORDER BY id");
      SqliteStmt ins(db_.handle(),
                     "INSERT INTO dictionary_fts(rowid, headword, root, definition) VALUES (?,?,?,?)");
      while (sel.step())
        ins.bind(1, sel.columnInt(0))
            .bind(2, normalizeArabic(sel.columnText(1)))
            .bind(3, normalizeArabic(sel.columnText(2)))
            .bind(4, normalizeArabic(sel.columnText(3)))
            .run();
    }
  }

  // Rows inserted one by one leave each index in several segments (eight for the hadiths), and
  // every query reads and merges all of them; merged into one, the shipped file answers the
  // median query about 1.5 times faster and is smaller. The file is never written again, so
  // this is done once here.
  void optimizeFts() {
    for (const char* table : {"hadiths_fts", "narrators_fts", "dictionary_fts"}) {
      // The FTS special-command form: inserting 'optimize' into the column named after the table
      // merges its segments.
      db_.exec(std::string("INSERT INTO ") + table + "(" + table + ") VALUES('optimize')");
    }
  }

  // After the index is final: the lists hold the ranking of this very index.
  void writeSearchLists() {
    const auto t0 = std::chrono::steady_clock::now();
    const RankedListStats stats = writeRankedLists(db_.handle());
    // Measured with steady_clock, so the reported milliseconds do not shift with wall-clock
    // changes.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0);
    report_.section("Ranked search lists")
        << "  " << stats.lastWords << " words being typed and " << stats.pairs << " two-word searches match "
        << RankedListLimits{}.minMatches << " hadiths or more: " << stats.lists << " lists, " << stats.rows
        << " rows, in " << ms.count() << " ms\n";
  }

  // The Muwatta is Malik's own book as Yahya b. Yahya heard it from him: every report of it
  // comes through him, though its drawn chains start at his teacher. His page counts and lists
  // the whole book.
  void countMuwattaUnderMalik() {
    constexpr std::int64_t kMalik = narratorIdForTaqrib(6425);
    constexpr std::int64_t kMuwatta = 8;
    // When the narrators table has no row for this id, nothing is added or recounted.
    if (scalar("SELECT COUNT(*) FROM narrators WHERE id = " + std::to_string(kMalik)) == 0) return;
    // NOT EXISTS skips hadiths already linked to him, for example by the isnad stage. Each Muwatta
    // hadith therefore gets at most one added 'compiler' link.
    SqliteStmt(db_.handle(),
               "INSERT INTO narrator_hadiths(narrator_id, hadith_id, collection_id, role) SELECT ?, h.id, h.collection_id,"
               " 'compiler' FROM hadiths h WHERE h.collection_id = ? AND NOT EXISTS (SELECT 1 FROM narrator_hadiths x"
               " WHERE x.narrator_id = ? AND x.hadith_id = h.id)")
        .bind(1, kMalik)
        .bind(2, kMuwatta)
        .bind(3, kMalik)
        .run();
    // His Muwatta count is taken again from narrator_hadiths, which now links him to every Muwatta
    // row. For example, 1800 rows give a count of 1800.
    SqliteStmt(db_.handle(),
               "INSERT OR REPLACE INTO narrator_collection_counts(narrator_id, collection_id, hadith_count) SELECT ?, ?,"
               " COUNT(*) FROM narrator_hadiths WHERE narrator_id = ? AND collection_id = ?")
        .bind(1, kMalik)
        .bind(2, kMuwatta)
        .bind(3, kMalik)
        .bind(4, kMuwatta)
        .run();
    // The total is re-summed over all his collections, so it includes the new Muwatta count.
    SqliteStmt(db_.handle(),
               "UPDATE narrators SET hadith_count_total = (SELECT COALESCE(SUM(hadith_count), 0) FROM"
               " narrator_collection_counts WHERE narrator_id = ?) WHERE id = ?")
        .bind(1, kMalik)
        .bind(2, kMalik)
        .run();
    report_.section("Malik and the Muwatta")
        << "  Malik's hadiths in the Muwatta: "
        << scalar("SELECT hadith_count FROM narrator_collection_counts WHERE collection_id = 8 AND narrator_id = " +
                  std::to_string(kMalik))
        << " (every report of the book)\n";
  }

  // Returns 0 when the query yields no row, as for a collection left out of a sample build.
  long long scalar(const std::string& sql) {
    SqliteStmt st(db_.handle(), sql);
    return st.step() ? st.columnInt(0) : 0;
  }

  void printCounts() {
    auto& out = report_.section("Collections");
    // Every defined collection is listed, including ones left out. Their counts then read 0
    // through scalar and report_.get.
    for (const CollectionDef& c : kCollections) {
      out << "  " << c.id << ' ' << c.slug << ": "
          << scalar("SELECT hadith_count FROM collections WHERE id = " + std::to_string(c.id)) << " hadiths in "
          << scalar("SELECT book_count FROM collections WHERE id = " + std::to_string(c.id)) << " books"
          << ", empty sanad " << report_.get("empty sanad " + std::to_string(c.id)) << ", empty matn "
          << report_.get("empty matn " + std::to_string(c.id)) << ", sanad/matn splits repaired "
          << report_.get("split repaired " + std::to_string(c.id)) << ", duplicate numbers "
          << report_.get("duplicate numbers " + std::to_string(c.id)) << ", commas inside names removed "
          << report_.get("commas inside names removed " + std::to_string(c.id)) << '\n';
      for (const std::string& line : bookLines_[c.id]) out << "      " << line << '\n';
    }
    auto& m = report_.section("Corrupted texts mended (text_mending.tsv)");
    for (const std::string& l : mendLines_) m << "  " << l << '\n';
    auto& left = report_.section("Texts still holding corrupted characters");
    if (corruptLines_.empty()) left << "  none\n";
    for (const std::string& l : corruptLines_) left << "  " << l << '\n';
    auto& n = report_.section("Narrators per grade tier");
    SqliteStmt st(db_.handle(), "SELECT grade_tier, COUNT(*) FROM narrators GROUP BY grade_tier ORDER BY grade_tier");
    while (st.step()) n << "  " << st.columnText(0) << ": " << st.columnInt(1) << '\n';
    n << "  with a biography: " << scalar("SELECT COUNT(*) FROM narrators WHERE bio_ar IS NOT NULL") << '\n';
    n << "  with a death year: " << scalar("SELECT COUNT(*) FROM narrators WHERE death_hijri_num IS NOT NULL") << '\n';
    n << "  with a tabaqa: " << scalar("SELECT COUNT(*) FROM narrators WHERE tabaqa_rank IS NOT NULL") << '\n';
    auto& d = report_.section("Lexicon entries per letter");
    SqliteStmt ds(db_.handle(), "SELECT id, slug, entry_count FROM dictionaries ORDER BY id");
    while (ds.step()) {
      d << "  " << ds.columnText(1) << ": " << ds.columnInt(2) << " entries\n   ";
      // A fresh statement for each dictionary groups entries by letter. Letters are ordered by
      // their first entry_order, so they appear in the dictionary's own order.
      SqliteStmt ls(db_.handle(),
                    "SELECT letter_ar, COUNT(*) FROM dictionary_entries WHERE dictionary_id = ? GROUP BY letter_ar"
                    " ORDER BY MIN(entry_order)");
      ls.bind(1, ds.columnInt(0));
      while (ls.step()) d << ' ' << ls.columnText(0) << ' ' << ls.columnInt(1);
      d << '\n';
    }
    // The per-reason totals close the report, after all the sections above.
    report_.printSummary();
  }

  void checkSizes() {
    const Expected& e = opt_.sample ? kExpectedSample : kExpectedFull;
    auto need = [&](const std::string& what, long long have, long long min) {
      if (have < min)
        throw std::runtime_error(what + " has " + std::to_string(have) + " rows, expected at least " +
                                 std::to_string(min) + ": the source looks broken or truncated");
    };
    need("Sahih al-Bukhari", scalar("SELECT COUNT(*) FROM hadiths WHERE collection_id = 1"), e.bukhari);
    need("Sahih Muslim", scalar("SELECT COUNT(*) FROM hadiths WHERE collection_id = 2"), e.muslim);
    need("Riyad al-Salihin", scalar("SELECT COUNT(*) FROM hadiths WHERE collection_id = 3"), e.riyad);
    // The Sunan floors apply only to full builds, since a sample build may leave those collections
    // out.
    if (!opt_.sample)
      for (const SunanSource& src : kSunan)
        need(src.name, scalar("SELECT COUNT(*) FROM hadiths WHERE collection_id = " + std::to_string(src.collectionId)),
             src.expectedRows);
    need("The narrators table", scalar("SELECT COUNT(*) FROM narrators"), e.narrators);
    need("al-Nihaya", scalar("SELECT COUNT(*) FROM dictionary_entries WHERE dictionary_id = 1"), e.nihaya);
    need("al-Majmu' al-Mughith", scalar("SELECT COUNT(*) FROM dictionary_entries WHERE dictionary_id = 2"),
         e.mughith);
  }

  const BuildOptions& opt_;
  SqliteDb& db_;
  BuildReport& report_;
  std::map<int, std::vector<std::string>> bookLines_;
  TextMending mending_;
  std::vector<std::string> mendLines_, corruptLines_;
};

}  // namespace

void buildDatabase(const BuildOptions& options, std::ostream& out) {
  fs::path target(options.outputPath);
  fs::path tmp = target;
  tmp += ".tmp";
  std::error_code ec;
  // A stale .tmp file from an earlier failed run is removed first; the error_code overload keeps a
  // missing file from throwing.
  fs::remove(tmp, ec);
  if (target.has_parent_path()) fs::create_directories(target.parent_path());
  BuildReport report(out);
  out << "nurvel-build-db: " << (options.sample ? "sample" : "full") << " build from " << options.dataDir << '\n';
  try {
    {
      SqliteDb db(tmp.string());
      // The file is written once and then only read: no journal, no syncing while loading.
      db.exec("PRAGMA page_size = 4096; PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;"
              " PRAGMA cache_size = -200000; PRAGMA temp_store = MEMORY;");
      Builder(options, db, report).run();
      // ANALYZE stores query-planner statistics, and VACUUM then rewrites the file compactly after
      // all writes are done.
      db.exec("ANALYZE");
      db.exec("VACUUM");
      db.close();
    }
    // The installed copies compare this with their own to know when an update brought new
    // content.
    const std::uint32_t version = stampContentVersion(tmp);
    out << "nurvel-build-db: content version " << version << '\n';
    // The rename happens only after every stage and the stamp succeeded, so a failed build never
    // replaces an existing target.
    fs::rename(tmp, target);
  } catch (...) {
    // Any failure removes the partial temporary file, and the exception is rethrown to the caller
    // unchanged.
    fs::remove(tmp, ec);
    throw;
  }
}

}  // namespace nurvel::builder
