/*
 * Builds the stem search tables: each non-empty hadith matn and each dictionary entry is stemmed
 * into FTS5 tables, and both are optimized. Then a temporary fts5vocab view over the hadith index
 * copies every stem found in more than kCommonShare of the indexed hadiths into common_stems. The
 * vocabulary is read only after all inserts, so its document counts are complete. Counts go to the
 * report.
 */
#include "stem_index.h"

#include "core/arabic_stem.h"

namespace nurvel::builder {

namespace {

// A stem in more than this share of the hadiths (من، في، الله، قال ...) says nothing about
// which hadith is meant; the tolerant tier leaves it out of the words a hadith must cover.
constexpr double kCommonShare = 0.08;

long long scalar(SqliteDb& db, const char* sql) {
  SqliteStmt st(db.handle(), sql);
  // Returns the first column of the first row, or 0 when the query yields no row.
  return st.step() ? st.columnInt(0) : 0;
}

}  // namespace

void fillStemIndexes(SqliteDb& db, BuildReport& report) {
  {
    // The rowid is the hadith id so that search hits map back to hadiths; empty matns are skipped,
    // the same filter the count below uses.
    SqliteStmt sel(db.handle(), "SELECT id, matn_ar FROM hadiths WHERE matn_ar <> '' ORDER BY id");
    SqliteStmt ins(db.handle(), "INSERT INTO hadiths_stem_fts(rowid, matn) VALUES (?,?)");
    while (sel.step()) ins.bind(1, sel.columnInt(0)).bind(2, stemIndexText(sel.columnText(1))).run();
  }
  {
    SqliteStmt sel(db.handle(), "SELECT id, headword_ar, definition_ar FROM dictionary_entries ORDER BY id");
    SqliteStmt ins(db.handle(), "INSERT INTO dictionary_stem_fts(rowid, headword, definition) VALUES (?,?,?)");
    while (sel.step()) {
      ins.bind(1, sel.columnInt(0))
          .bind(2, stemIndexText(sel.columnText(1)))
          .bind(3, stemIndexText(sel.columnText(2)))
          .run();
    }
  }
  // The FTS5 'optimize' command merges each index's segments into one.
  db.exec("INSERT INTO hadiths_stem_fts(hadiths_stem_fts) VALUES ('optimize');"
          "INSERT INTO dictionary_stem_fts(dictionary_stem_fts) VALUES ('optimize');");

  const long long indexed = scalar(db, "SELECT COUNT(*) FROM hadiths WHERE matn_ar <> ''");
  // The 'row' form of fts5vocab gives, per term, the number of rows that contain it, in its doc
  // column.
  db.exec("CREATE VIRTUAL TABLE temp.stem_vocab USING fts5vocab(main, hadiths_stem_fts, row)");
  {
    SqliteStmt sel(db.handle(), "SELECT term, doc FROM temp.stem_vocab WHERE doc > ? ORDER BY term");
    SqliteStmt ins(db.handle(), "INSERT INTO common_stems(stem, hadith_count) VALUES (?,?)");
    // The threshold is truncated: 10000 indexed hadiths gives 800, and stems in more than 800 are
    // kept.
    sel.bind(1, static_cast<std::int64_t>(static_cast<double>(indexed) * kCommonShare));
    while (sel.step()) ins.bind(1, sel.columnText(0)).bind(2, sel.columnInt(1)).run();
  }
  db.exec("DROP TABLE temp.stem_vocab");

  report.section("Stem indexes") << "  hadiths indexed by stem: " << indexed
                                 << "\n  lexicon entries indexed by stem: "
                                 << scalar(db, "SELECT COUNT(*) FROM dictionary_entries")
                                 << "\n  common stems (in more than " << kCommonShare * 100
                                 << " % of the hadiths): " << scalar(db, "SELECT COUNT(*) FROM common_stems") << '\n';
}

}  // namespace nurvel::builder
