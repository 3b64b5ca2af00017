/*
 * Turns two Arabic lexicon exports into dictionary rows: each parser walks the lines, opens an
 * entry at a heading that holds a root in parentheses, and feeds the text lines to
 * `appendParagraph`, which cleans them and joins them to the definition. `finishEntry` closes the
 * entry when the next heading or the end of the file comes, and drops it if it gathered no text.
 * `loadLexicons` runs the matching parser for each file, files entries whose root gives no letter
 * under the previous entry's letter, and writes the entries before the dictionary row, which
 * carries their count.
 */
#include "lexicons.h"

#include <filesystem>
#include <map>

#include "core/arabic_norm.h"
#include "core/utf8.h"
#include "text_util.h"

namespace nurvel::builder {
namespace {

namespace fs = std::filesystem;

constexpr const char* kNihayaFile = "openarabic-0700ah/0606IbnAthirMajdDin.NihayaFiGharib.Shamela0023691-ara1.txt";
constexpr const char* kMughithFile = "openiti-0600ah/0581AbuMusaMadini.MajmucMughith.Sham19Y0017124-ara1.txt";

const char* const kLetters[] = {"أ", "ب", "ت", "ث", "ج", "ح", "خ", "د", "ذ", "ر", "ز", "س", "ش", "ص",
                                "ض", "ط", "ظ", "ع", "غ", "ف", "ق", "ك", "ل", "م", "ن", "ه", "و", "ي"};

// The edition's footnote markers «1» inside the text.
std::string removeGuillemetDigits(const std::string& s) {
  // Example: "قال«12» كذا" becomes "قال كذا"; "«»" and "«x»" are kept, since at least one digit
  // and a closing mark must follow the opening one.
  static const std::string kOpen = "«", kClose = "»";
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    if (s.compare(i, kOpen.size(), kOpen) == 0) {
      std::size_t j = i + kOpen.size();
      std::size_t d = j;
      while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
      // Requiring `j > d` keeps an empty "«»" as text.
      if (j > d && s.compare(j, kClose.size(), kClose) == 0) {
        i = j + kClose.size();
        continue;
      }
    }
    out.push_back(s[i++]);
  }
  return out;
}

// The edition's footnote references "(¬1)" in al-Mughith: the footnotes themselves are not in
// the export, so the references point nowhere. The space before one goes with it.
std::string removeFootnoteRefs(const std::string& s) {
  static const std::string kOpen = "(¬";
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    if (s.compare(i, kOpen.size(), kOpen) == 0) {
      std::size_t j = i + kOpen.size();
      const std::size_t d = j;
      while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
      // An unclosed "(¬3" stays in the text as it is.
      if (j > d && j < s.size() && s[j] == ')') {
        while (!out.empty() && out.back() == ' ') out.pop_back();
        i = j + 1;
        continue;
      }
    }
    out.push_back(s[i++]);
  }
  return out;
}

// Returns the text between `open` at the very start of `s` and the first `close` after it, or an
// empty string when either is missing.
std::string inner(std::string_view s, std::string_view open, std::string_view close) {
  if (!startsWith(s, open)) return {};
  std::size_t e = s.find(close, open.size());
  if (e == std::string_view::npos) return {};
  return std::string(s.substr(open.size(), e - open.size()));
}

void appendParagraph(LexiconEntry& e, const std::string& text) {
  // Footnote markers are removed before spaces are collapsed, so the gaps they leave collapse too.
  std::string t = collapseSpaces(removeFootnoteRefs(removeGuillemetDigits(text)));
  if (t.empty()) return;
  // A quotation whose closing mark fell onto the next line of the export: the mark belongs to
  // the paragraph it closes, not at the head of a line of its own. One that closes nothing is
  // a stray mark of the export and goes.
  static const std::string kOpen = "«", kClose = "»";
  if (startsWith(t, kClose)) {
    t = collapseSpaces(t.substr(kClose.size()));
    // Counts the non-overlapping occurrences of `mark` in `s`.
    auto count = [](const std::string& s, const std::string& mark) {
      std::size_t n = 0;
      for (std::size_t i = s.find(mark); i != std::string::npos; i = s.find(mark, i + mark.size())) ++n;
      return n;
    };
    // Only the definition's last line is checked, so a quotation left open in an earlier paragraph
    // does not take the mark.
    const std::size_t lastLine = e.definitionAr.rfind('\n');
    const std::string last = lastLine == std::string::npos ? e.definitionAr : e.definitionAr.substr(lastLine + 1);
    // Example: if the last line is "قال «كذا", there is one « to no », so the mark and the rest of
    // the line are appended to that line after a space instead of opening a new one. With an empty
    // definition the mark is always dropped.
    if (!e.definitionAr.empty() && count(last, kOpen) > count(last, kClose)) {
      e.definitionAr += kClose;
      if (!t.empty()) e.definitionAr += " " + t;
      return;
    }
    // A line that held only the mark adds nothing once the mark is dropped.
    if (t.empty()) return;
  }
  if (!e.definitionAr.empty()) e.definitionAr += "\n";
  e.definitionAr += t;
}

// Closes the entry being read: an entry without any definition text is reported and
// dropped rather than shipped empty.
void finishEntry(std::vector<LexiconEntry>& out, std::optional<LexiconEntry>& cur, const std::string& fileLabel,
                 BuildReport& report) {
  if (!cur) return;
  if (cur->definitionAr.empty())
    report.skipped(fileLabel, cur->line, "lexicon entry without definition", cur->headwordAr);
  else
    out.push_back(std::move(*cur));
  // The entry is reset even when it is dropped, so the next heading always starts fresh.
  cur.reset();
}

}  // namespace

std::string canonicalLetterOf(const std::string& root) {
  // Vowel marks are stripped first so that a diacritic cannot be taken as the first character.
  std::string r = stripTashkil(root);
  std::size_t i = 0;
  while (i < r.size() && (r[i] == ' ' || r[i] == '(' || r[i] == '[')) ++i;
  if (i >= r.size()) return {};
  // The first character is taken as one whole UTF-8 sequence, using the length `decodeUtf8`
  // reports for the byte at `i`.
  std::string first = r.substr(i, decodeUtf8(r, i).length);
  // Alef in any form and the lone hamza are filed under the hamza letter, as both books do.
  for (const char* a : {"ا", "أ", "إ", "آ", "ء", "ٱ"})
    if (first == a) return "أ";
  if (first == "ى" || first == "ئ") return "ي";
  if (first == "ؤ") return "و";
  for (const char* l : kLetters)
    if (first == l) return first;
  // An empty result tells `loadLexicons` to file the entry under the previous letter.
  return {};
}

std::vector<LexiconEntry> parseNihaya(const std::string& text, const std::string& fileLabel, BuildReport& report) {
  static constexpr std::string_view kTitle = "<span class=\"title\">";
  std::vector<LexiconEntry> out;
  std::optional<LexiconEntry> cur;
  FootnoteBlock footnotes;
  std::size_t lineNo = 0;
  for (std::string_view l : splitLines(text)) {
    ++lineNo;
    if (footnotes.consume(l)) continue;  // the editor's footnotes are dropped whole
    // Lines before the first headword, and lines after a letter or bab heading, are dropped,
    // because text is appended only while `cur` holds an entry.
    if (isShamelaNoiseLine(l)) continue;
    if (startsWith(l, kTitle)) {
      std::string t = collapseSpaces(inner(l, kTitle, "</span>"));
      // The rest of a title line after the span is the start of the new entry's definition.
      std::string after = collapseSpaces(stripTags(l.substr(l.find("</span>") + 7)));
      // Only "(root)" is a headword; other title spans are letter or bab headings, or
      // artefacts of the export whose text stays in the definition.
      std::string folded = normalizeArabic(t);
      if (t.size() > 2 && t.front() == '(' && t.back() == ')' && !startsWith(folded, "باب") &&
          !startsWith(folded, "حرف")) {
        finishEntry(out, cur, fileLabel, report);
        LexiconEntry e;
        e.headwordAr = collapseSpaces(t.substr(1, t.size() - 2));
        // When the headword folds to nothing, it is kept as the root as written rather than
        // leaving the root empty.
        e.rootAr = normalizeArabic(e.headwordAr).empty() ? e.headwordAr : stripTashkil(e.headwordAr);
        e.letterAr = canonicalLetterOf(e.headwordAr);
        e.line = lineNo;
        cur = std::move(e);
        if (!after.empty()) appendParagraph(*cur, after);
        continue;
      }
      // These headings close the open entry so that their own text and what follows them are not
      // added to the previous root.
      if (startsWith(folded, "حرف") || startsWith(folded, "باب") || startsWith(folded, "مقدمه")) {
        finishEntry(out, cur, fileLabel, report);
        continue;
      }
    }
    // Any other title span falls through to here and, with its tags stripped, stays in the current
    // definition.
    if (cur) appendParagraph(*cur, stripTags(l));
  }
  finishEntry(out, cur, fileLabel, report);
  return out;
}

std::vector<LexiconEntry> parseMughith(const std::string& text, const std::string& fileLabel, BuildReport& report) {
  std::vector<LexiconEntry> out;
  std::optional<LexiconEntry> cur;
  std::size_t lineNo = 0;
  std::string paragraph;
  // Writes the gathered paragraph into the current entry and always clears it, so text read while
  // no entry is open is thrown away.
  auto flushParagraph = [&]() {
    if (cur && !paragraph.empty()) {
      // A page marker inside a line is followed by "#": a new paragraph when the text goes on
      // with " - " (how paragraphs open in this edition), else the same sentence going on
      // across the page break.
      std::vector<std::string> parts{""};
      const std::string text = stripOpenItiMarkers(paragraph);
      for (std::size_t i = 0; i < text.size();) {
        const std::size_t hash = text.find(" # ", i);
        const std::string piece = text.substr(i, hash == std::string::npos ? std::string::npos : hash - i);
        // Example: "أ - ب # - ج # د" gives the parts "أ - ب" and "- ج د": the piece after the
        // first " # " opens with "-" and starts a new part, and "د" joins the one before it. The
        // first piece always goes into the initial empty part.
        if (i > 0 && startsWith(collapseSpaces(piece), "-")) parts.push_back(piece);
        else parts.back() += (i > 0 ? " " : "") + piece;
        if (hash == std::string::npos) break;
        i = hash + 3;
      }
      for (const std::string& part : parts) {
        std::string p = collapseSpaces(part);
        // Paragraphs open with " - " in this edition.
        while (startsWith(p, "-") || startsWith(p, " ")) p.erase(0, 1);
        appendParagraph(*cur, p);
      }
    }
    paragraph.clear();
  };
  for (std::string_view l : splitLines(text)) {
    ++lineNo;
    if (startsWith(l, "### ")) {
      flushParagraph();
      if (startsWith(l, "### ||| ")) {
        finishEntry(out, cur, fileLabel, report);
        std::string h = collapseSpaces(l.substr(8));
        // An "AUTO" tag before the root is dropped, so "### ||| AUTO (قبل)" still gives a
        // headword.
        if (startsWith(h, "AUTO")) h = collapseSpaces(h.substr(4));
        if (h.size() > 2 && h.front() == '(' && h.back() == ')') {
          LexiconEntry e;
          e.headwordAr = collapseSpaces(h.substr(1, h.size() - 2));
          e.rootAr = stripTashkil(e.headwordAr);
          e.letterAr = canonicalLetterOf(e.headwordAr);
          e.line = lineNo;
          cur = std::move(e);
        } else {
          // The previous entry is already closed and `cur` stays empty, so the text under this
          // heading is dropped until the next root heading.
          report.skipped(fileLabel, lineNo, "lexicon heading without a root in parentheses", h);
        }
      } else {
        // Any other level-3 heading ends the entry without opening a new one.
        finishEntry(out, cur, fileLabel, report);
      }
      continue;
    }
    if (startsWith(l, "# ")) {
      flushParagraph();
      // "# " starts a new paragraph, "~~" continues the paragraph before it, and any other line
      // starting with "#" is ignored.
      paragraph = std::string(l.substr(2));
    } else if (startsWith(l, "~~")) {
      paragraph += " " + std::string(l.substr(2));
    } else if (!l.empty() && l[0] != '#') {
      paragraph += " " + std::string(l);
    }
  }
  // Flushing before the final close keeps the last paragraph of the last entry.
  flushParagraph();
  finishEntry(out, cur, fileLabel, report);
  return out;
}

void loadLexicons(const std::string& dataDir, SqliteDb& db, BuildReport& report) {
  struct Lexicon {
    int id;
    const char* slug;
    const char* titleAr;
    const char* authorAr;
    int death;
    const char* descriptionAr;
    const char* file;
    std::vector<LexiconEntry> (*parse)(const std::string&, const std::string&, BuildReport&);
  };
  static const Lexicon kLexicons[] = {
      {1, "nihaya", "النهاية في غريب الحديث والأثر", "مجد الدين أبو السعادات المبارك بن محمد ابن الأثير الجزري", 606,
       "معجم لغريب ألفاظ الحديث والأثر، رتبه ابن الأثير على حروف المعجم بحسب الجذر، وجمع فيه ما في كتاب الهروي "
       "وكتاب أبي موسى المديني وزاد عليهما، فيذكر الكلمة الغريبة ويورد الحديث الذي وردت فيه ويشرح معناها، وهو "
       "أجمع كتب غريب الحديث وأشهرها عند أهل العلم.",
       kNihayaFile, &parseNihaya},
      {2, "mughith", "المجموع المغيث في غريبي القرآن والحديث", "أبو موسى محمد بن عمر المديني الأصبهاني", 581,
       "كتاب في غريب القرآن والحديث، صنفه أبو موسى المديني تكملة لكتاب الغريبين لأبي عبيد الهروي، ورتبه على "
       "حروف المعجم بحسب الجذر، وهو أحد الأصلين اللذين بنى عليهما ابن الأثير كتابه النهاية.",
       kMughithFile, &parseMughith},
  };
  SqliteStmt dict(db.handle(),
                  "INSERT INTO dictionaries(id, slug, title_ar, author_ar, author_death_hijri, description_ar, entry_count)"
                  " VALUES (?,?,?,?,?,?,?)");
  SqliteStmt ins(db.handle(),
                 "INSERT INTO dictionary_entries(id, dictionary_id, letter_ar, headword_ar, root_ar, definition_ar,"
                 " entry_order) VALUES (?,?,?,?,?,?,?)");
  auto& sec = report.section("Lexicons");
  for (const Lexicon& lx : kLexicons) {
    fs::path path = fs::path(dataDir) / lx.file;
    std::vector<LexiconEntry> entries;
    // A missing file still produces a dictionary row, with an entry count of 0.
    if (fs::exists(path)) {
      entries = lx.parse(readFile(path.string()), lx.file, report);
    } else {
      report.warning(lx.file, 0, "lexicon source not found; the lexicon stays empty");
    }
    // Starting from the hamza letter gives a first entry with no letter the first letter of the
    // alphabet.
    std::string lastLetter = "أ";
    std::int64_t order = 0;
    long long unfiled = 0;
    for (LexiconEntry& e : entries) {
      // A root whose first letter is not one of the 28 stays with the letter before it.
      if (e.letterAr.empty()) {
        e.letterAr = lastLetter;
        ++unfiled;
      }
      lastLetter = e.letterAr;
      ++order;
      // Ids are unique across dictionaries as long as each has fewer than 100000 entries: the
      // fifth entry of dictionary 2 gets 200005. `order` counts from 1 within each dictionary.
      ins.bind(1, lx.id * 100000 + order).bind(2, lx.id).bind(3, e.letterAr).bind(4, e.headwordAr);
      ins.bind(5, e.rootAr).bind(6, e.definitionAr).bind(7, order).run();
    }
    dict.bind(1, lx.id).bind(2, lx.slug).bind(3, lx.titleAr).bind(4, lx.authorAr).bind(5, lx.death);
    // The entry count is the number of entries the parser kept, after entries without a definition
    // were dropped.
    dict.bind(6, lx.descriptionAr).bind(7, static_cast<std::int64_t>(entries.size())).run();
    sec << "  " << lx.slug << ": " << entries.size() << " entries (filed under the previous letter: " << unfiled
        << ")\n";
  }
}

}  // namespace nurvel::builder
