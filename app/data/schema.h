/*
 * Holds two SQL scripts as string constants: kSchemaSql creates every table, and kIndexSql creates
 * the secondary indexes over them. The plain tables are keyed by integer ids, and other tables
 * refer to those ids without foreign-key constraints, so keeping the references consistent is left
 * to whoever loads the rows. The FTS5 tables are contentless, so their rowids must equal the ids
 * of the plain rows they index. The composite-key tables are WITHOUT ROWID, which stores rows in
 * primary-key order. kIndexSql can only run after kSchemaSql, because every index names one of its
 * tables.
 */
#pragma once
// The database layout every query relies on. The builder creates it, and the tests build
// their fixture from it, so the two can never drift apart.
namespace nurvel {

// Plain tables. Indexes that the query plans need are created after the bulk load by the
// builder (kIndexSql), because building them once at the end is much faster than keeping
// them up to date row by row.
inline constexpr const char* kSchemaSql = R"SQL(
CREATE TABLE collections (
  id INTEGER PRIMARY KEY,
  slug TEXT NOT NULL,
  title_ar TEXT NOT NULL,
  author_ar TEXT NOT NULL,
  author_death_hijri INTEGER,
  has_full_isnad INTEGER NOT NULL,
  hadith_count INTEGER NOT NULL,
  book_count INTEGER NOT NULL
);
CREATE TABLE books (
  id INTEGER PRIMARY KEY,
  collection_id INTEGER NOT NULL,
  book_number INTEGER NOT NULL,
  title_ar TEXT NOT NULL,
  hadith_count INTEGER NOT NULL,
  first_hadith_number TEXT,
  last_hadith_number TEXT
);
CREATE TABLE hadiths (
  id INTEGER PRIMARY KEY,
  collection_id INTEGER NOT NULL,
  book_id INTEGER NOT NULL,
  hadith_number TEXT NOT NULL,
  hadith_order INTEGER NOT NULL,
  sanad_ar TEXT NOT NULL,
  matn_ar TEXT NOT NULL,
  has_tashkil INTEGER NOT NULL,
  primary_companion_id INTEGER,
  source_citation_ar TEXT,
  linked_sahih_hadith_id INTEGER,
  bab_ar TEXT
);
CREATE TABLE narrators (
  id INTEGER PRIMARY KEY,
  external_id TEXT NOT NULL,
  name_ar TEXT NOT NULL,
  display_name_ar TEXT NOT NULL,
  shuhra_ar TEXT,
  kunya_ar TEXT,
  nasab_ar TEXT,
  laqab_ar TEXT,
  tabaqa_ar TEXT,
  tabaqa_rank INTEGER,
  birth_hijri TEXT,
  death_hijri TEXT,
  death_hijri_num INTEGER,
  city_ar TEXT,
  grade_ar TEXT,
  grade_tier TEXT NOT NULL,
  bio_ar TEXT,
  hadith_count_total INTEGER NOT NULL DEFAULT 0,
  hadith_count_bukhari INTEGER NOT NULL DEFAULT 0,
  hadith_count_muslim INTEGER NOT NULL DEFAULT 0,
  hadith_count_riyad INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE isnad_edges (
  teacher_id INTEGER NOT NULL,
  student_id INTEGER NOT NULL,
  occurrence_count INTEGER NOT NULL
);
CREATE TABLE narrator_hadiths (
  narrator_id INTEGER NOT NULL,
  hadith_id INTEGER NOT NULL,
  collection_id INTEGER NOT NULL,
  role TEXT
);
CREATE TABLE hadith_isnad_trees (
  hadith_id INTEGER PRIMARY KEY,
  node_count INTEGER NOT NULL,
  chain_count INTEGER NOT NULL,
  max_depth INTEGER NOT NULL,
  tree_json TEXT NOT NULL
);
CREATE TABLE dictionaries (
  id INTEGER PRIMARY KEY,
  slug TEXT NOT NULL,
  title_ar TEXT NOT NULL,
  author_ar TEXT NOT NULL,
  author_death_hijri INTEGER,
  description_ar TEXT NOT NULL,
  entry_count INTEGER NOT NULL
);
CREATE TABLE dictionary_entries (
  id INTEGER PRIMARY KEY,
  dictionary_id INTEGER NOT NULL,
  letter_ar TEXT NOT NULL,
  headword_ar TEXT NOT NULL,
  root_ar TEXT,
  definition_ar TEXT NOT NULL,
  entry_order INTEGER NOT NULL
);
CREATE TABLE sources (
  id INTEGER PRIMARY KEY,
  title TEXT NOT NULL,
  edition TEXT,
  repository TEXT,
  licence TEXT,
  used_for TEXT
);
-- Facts about the build itself. key 'edition': 'full' (built from the public sources) or
-- 'sample' (the builder's own small fixtures), so the program can tell the user which one
-- they have.
CREATE TABLE build_info (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
);
-- The indexed text is folded with normalizeArabic before it is inserted, so the tokenizer
-- only has to split on spaces. The tables are contentless: the displayed text lives in the
-- plain tables and is joined by rowid, which keeps the file small. prefix='2 3' makes the
-- short prefix terms typed while searching index look-ups instead of scans.
CREATE VIRTUAL TABLE hadiths_fts USING fts5(matn, sanad, content='', prefix='2 3', tokenize='unicode61 remove_diacritics 0');
CREATE VIRTUAL TABLE narrators_fts USING fts5(name, display_name, other_names, content='', prefix='2 3', tokenize='unicode61 remove_diacritics 0');
CREATE VIRTUAL TABLE dictionary_fts USING fts5(headword, root, definition, content='', prefix='2 3', tokenize='unicode61 remove_diacritics 0');
-- The first hadiths of the full ranking for the searches that match so many hadiths that
-- ranking them all takes longer than a keystroke: a last word being typed that begins many
-- words ("الص*"), or a common word followed by one ("رسول الله*"). phrase is the match
-- expression exactly as a search builds it; collection_id 0 is the search over all
-- collections. Written after the index is final, in the order of bm25 then rowid, so a search
-- served from here returns what ranking every match returns.
CREATE TABLE hadith_ranked_lists (
  phrase TEXT NOT NULL,
  collection_id INTEGER NOT NULL,
  position INTEGER NOT NULL,
  hadith_id INTEGER NOT NULL,
  PRIMARY KEY (phrase, collection_id, position)
) WITHOUT ROWID;
-- The tolerant tier: each matn and each lexicon entry as stem keys (core/arabic_stem.h), so a
-- clitic, the article, a plural or a case ending typed otherwise still meets the text. Stems are
-- whole words, so no prefix indexes. common_stems lists the stems found in so many hadiths that
-- they tell none apart (من، في، قال): a hadith need not cover them to be a close match.
CREATE VIRTUAL TABLE hadiths_stem_fts USING fts5(matn, content='', tokenize='unicode61 remove_diacritics 0');
CREATE VIRTUAL TABLE dictionary_stem_fts USING fts5(headword, definition, content='', tokenize='unicode61 remove_diacritics 0');
CREATE TABLE common_stems (
  stem TEXT PRIMARY KEY,
  hadith_count INTEGER NOT NULL
) WITHOUT ROWID;
-- Verdicts of named scholars on the hadiths of the Sunan and the Muwatta (al-Bukhari and
-- Muslim get none: their status is the collection's). scholar_order orders a hadith's verdicts
-- as its page lists them; 0 is the verdict the card shows and the grade filter reads.
-- scholar_source and grade_source are the source's own words, scholar_ar and grade_ar their
-- Arabic; grade_class is 'sahih', 'hasan', 'daif', 'mawdu' or 'other'.
CREATE TABLE hadith_grades (
  hadith_id INTEGER NOT NULL,
  scholar_order INTEGER NOT NULL,
  scholar_ar TEXT NOT NULL,
  scholar_source TEXT NOT NULL,
  grade_ar TEXT NOT NULL,
  grade_source TEXT NOT NULL,
  grade_class TEXT NOT NULL,
  PRIMARY KEY (hadith_id, scholar_order)
) WITHOUT ROWID;
-- A compiler's own words after a report (al-Tirmidhi's verdict, "وفي الباب عن …", his remarks
-- on the narrators): his, not the report's, so they stand apart from the matn and are never
-- quoted with it.
CREATE TABLE hadith_comments (
  hadith_id INTEGER PRIMARY KEY,
  author_ar TEXT NOT NULL,
  comment_ar TEXT NOT NULL
) WITHOUT ROWID;
-- How many hadiths of each collection a narrator's name stands in; the per-collection count
-- columns of narrators keep the first three collections filled as before.
CREATE TABLE narrator_collection_counts (
  narrator_id INTEGER NOT NULL,
  collection_id INTEGER NOT NULL,
  hadith_count INTEGER NOT NULL,
  PRIMARY KEY (narrator_id, collection_id)
) WITHOUT ROWID;
-- al-Dhahabi's words on a narrator in al-Kashif, for each Taqrib narrator an entry of al-Kashif
-- was matched to. match_basis says how sure the match is: 'name, sigla and death year',
-- 'name and sigla' (one book gives no death year) or 'name' (the sigla differ).
CREATE TABLE narrator_kashif (
  narrator_id INTEGER PRIMARY KEY,
  kashif_number INTEGER NOT NULL,
  verdict_ar TEXT,
  death_hijri INTEGER,
  match_basis TEXT NOT NULL
);
-- "Where else": the other places of the same report, each pair stored both ways.
-- shared_runs: how many runs of three content words the two matns share.
CREATE TABLE hadith_parallels (
  hadith_id INTEGER NOT NULL,
  parallel_id INTEGER NOT NULL,
  shared_runs INTEGER NOT NULL,
  PRIMARY KEY (hadith_id, parallel_id)
) WITHOUT ROWID;
)SQL";

// Each index puts the columns a lookup fixes first and the order it reads second. For example,
// (book_id, hadith_order) returns a book's hadiths already in reading order, and the DESC columns
// give narrators or edges from the highest count down. The index on hadith_grades starts with
// scholar_order, so rows at order 0 are reached by grade_class directly. A CREATE INDEX without IF
// NOT EXISTS fails if the index is already there, so this script runs once per database.
inline constexpr const char* kIndexSql = R"SQL(
CREATE INDEX idx_books_collection ON books(collection_id, book_number);
CREATE INDEX idx_hadiths_book ON hadiths(book_id, hadith_order);
CREATE INDEX idx_hadiths_collection_number ON hadiths(collection_id, hadith_number);
CREATE INDEX idx_hadiths_collection_order ON hadiths(collection_id, hadith_order);
CREATE INDEX idx_narrators_count ON narrators(hadith_count_total DESC, id);
CREATE INDEX idx_narrators_tier ON narrators(grade_tier, hadith_count_total DESC, id);
-- Opening the database reads one short summary of every narrator; with this index it reads
-- those five columns instead of every row with its biography.
CREATE INDEX idx_narrators_summary ON narrators(id, display_name_ar, tabaqa_ar, death_hijri, grade_tier);
CREATE INDEX idx_edges_teacher ON isnad_edges(teacher_id, occurrence_count DESC);
CREATE INDEX idx_edges_student ON isnad_edges(student_id, occurrence_count DESC);
CREATE INDEX idx_narrator_hadiths ON narrator_hadiths(narrator_id, collection_id, hadith_id);
CREATE INDEX idx_hadith_grades_class ON hadith_grades(scholar_order, grade_class, hadith_id);
CREATE INDEX idx_dict_entries ON dictionary_entries(dictionary_id, letter_ar, entry_order);
CREATE INDEX idx_dict_letter ON dictionary_entries(letter_ar, dictionary_id, entry_order);
)SQL";

}  // namespace nurvel
