/*
 * Builds the Riyad al-Salihin collection from two text files and then links its reports to other
 * collections already in the database. The tagged file gives the kitab divisions and the first
 * words after each kitab's first bab heading. The other file gives the numbered hadiths, their bab
 * headings and the editor's page footnotes. loadRiyadBooks runs parseRiyadKitabs, parseFahlRiyad
 * and alignRiyadKitabs in that order, then splits each hadith into chain, text and citation and
 * reads takhrij numbers from its footnotes. linkRiyad and linkRiyadToSunan match stored Riyad rows
 * by those numbers and by shared three-word runs, and every count and warning goes to the
 * BuildReport.
 */
#include "riyad.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

#include "core/arabic_norm.h"
#include "text_align.h"
#include "text_util.h"

namespace nurvel::builder {
namespace {

namespace fs = std::filesystem;

// Both paths are relative to the data directory; loadRiyadBooks builds nothing unless both files
// exist.
constexpr const char* kTaggedFile = "openiti-0700ah/0676Nawawi.RiyadSalihin.Shamela0012014-ara1.mARkdown.txt";
constexpr const char* kFahlFile = "openarabic-0700ah/0676Nawawi.RiyadSalihin.Shamela0002348-ara1.txt";

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Splits text into lines without their CR.
// Reads "N - " right after a red span opening; returns N or -1 and the rest of the line.
int redNumber(std::string_view line, std::string_view& rest) {
  // Example: `<span class="red">12 - </span>باب` returns 12, with rest starting at "باب". Spaces
  // and dashes after the digits are skipped, and the closing tag must follow at once, or the line
  // has no number.
  static constexpr std::string_view kRed = "<span class=\"red\">";
  if (!startsWith(line, kRed)) return -1;
  std::size_t i = kRed.size();
  int n = 0;
  std::size_t start = i;
  while (i < line.size() && isDigit(line[i])) n = n * 10 + (line[i++] - '0');
  // A red span that does not open with a digit is not a numbered line.
  if (i == start) return -1;
  while (i < line.size() && (line[i] == ' ' || line[i] == '-')) ++i;
  static constexpr std::string_view kClose = "</span>";
  if (line.compare(i, kClose.size(), kClose) != 0) return -1;
  rest = line.substr(i + kClose.size());
  return n;
}

// Footnote markers "(1)" .. "(99)" as the editor puts them in the text.
std::string removeFootnoteMarkers(std::string_view text, std::vector<int>* found) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '(') {
      std::size_t j = i + 1;
      while (j < text.size() && text[j] == ' ') ++j;
      // At most three digits are read, and spaces may stand on either side. "( 12 )" is removed
      // and reports 12, while "(1234)" stops at the fourth digit, finds no ')', and stays in the
      // text.
      std::size_t d = j;
      int n = 0;
      while (j < text.size() && isDigit(text[j]) && j - d < 3) n = n * 10 + (text[j++] - '0');
      while (j < text.size() && text[j] == ' ') ++j;
      // Only a ')' after at least one digit makes a marker; any other '(' is copied as ordinary
      // text.
      if (j > d && j < text.size() && text[j] == ')' && !isDigit(text[d > 0 ? d : 0]) == false) {
        if (found) found->push_back(n);
        i = j + 1;
        continue;
      }
    }
    out.push_back(text[i++]);
  }
  return out;
}

// Inline page changes "<span class="title">[ص: 10]</span>".
std::string removeInlinePageMarks(std::string_view text) {
  // Each page mark becomes one space, so the words on either side do not join.
  static constexpr std::string_view kOpen = "<span class=\"title\">[ص:";
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t k = text.find(kOpen, i);
    if (k == std::string_view::npos) break;
    std::size_t e = text.find("</span>", k);
    // An unclosed page span ends the scan, and the rest of the text is kept unchanged.
    if (e == std::string_view::npos) break;
    out.append(text.substr(i, k - i));
    out.push_back(' ');
    // Skips past the 7 characters of "</span>".
    i = e + 7;
  }
  out.append(text.substr(i));
  return out;
}

// A heading is either a numbered bab line or a title span whose folded text opens with a bab,
// kitab or introduction word. A title span that opens with "(" also counts as a heading.
bool isHeadingLine(std::string_view line) {
  static constexpr std::string_view kTitle = "<span class=\"title\">";
  std::string_view rest;
  if (redNumber(line, rest) >= 0 && startsWith(rest, kTitle)) return true;
  if (!startsWith(line, kTitle)) return false;
  std::string inner = normalizeArabic(stripTags(line.substr(kTitle.size())));
  // The "(" test uses the unfolded text, because folding may drop punctuation.
  std::string raw = collapseSpaces(stripTags(line.substr(kTitle.size())));
  return startsWith(inner, "باب") || startsWith(inner, "كتاب") || startsWith(inner, "مقدمه") ||
         startsWith(raw, "(");
}

// "12 - <span class="title">باب التوبة</span>" -> "باب التوبة"; empty for other headings.
std::string babTitle(std::string_view line) {
  std::string_view rest;
  // A heading without a red number is read whole.
  if (redNumber(line, rest) < 0) rest = line;
  std::vector<int> markers;
  // Footnote markers are dropped from titles too, so the marker list is collected only to satisfy
  // the call.
  std::string t = collapseSpaces(removeFootnoteMarkers(stripTags(removeInlinePageMarks(rest)), &markers));
  return startsWith(normalizeArabic(t), "باب") ? t : std::string();
}

// Only numbered title lines count as babs; parseFahlRiyad treats hadith numbers as text until the
// first of them.
bool isBabLine(std::string_view line) {
  std::string_view rest;
  return redNumber(line, rest) >= 0 && startsWith(rest, "<span class=\"title\">");
}

}  // namespace

namespace {

constexpr const char* kFirstBabsTitle = "أبواب أول الكتاب (١–٨٣)";

// Matches the unfolded spelling, because this tests the stored title and not folded text.
bool isIntroduction(const std::string& title) { return title.find("مقدمة") != std::string::npos; }

}  // namespace

// Reads the tagged file in one pass. "### | " lines open a kitab with no first number yet, and
// "### ||| " lines are bab headings. The first bab heading under a kitab gives that kitab its
// first hadith number, its line, and the words that alignRiyadKitabs checks.
std::vector<RiyadKitab> parseRiyadKitabs(const std::string& text, const std::string& fileLabel, BuildReport& report) {
  std::vector<RiyadKitab> kitabs;
  int prev = 0;
  int count = 0;
  std::size_t lineNo = 0;
  long long mistyped = 0;
  bool collecting = false;
  for (std::string_view l : splitLines(text)) {
    ++lineNo;
    // While collecting, body lines ("# " or "~~") add their folded words to the kitab's firstWords
    // until it holds 16 or more.
    if (collecting && (startsWith(l, "# ") || startsWith(l, "~~"))) {
      RiyadKitab& k = kitabs.back();
      std::string words = normalizeArabic(stripOpenItiMarkers(l.substr(2)));
      k.firstWords += (k.firstWords.empty() ? "" : " ") + words;
      if (splitSpaces(k.firstWords).size() >= 16) collecting = false;
      continue;
    }
    // Any heading line ends the collection, even if fewer than 16 words were gathered.
    if (startsWith(l, "###")) collecting = false;
    if (startsWith(l, "### | ")) {
      std::string t = collapseSpaces(l.substr(6));
      // Square brackets around the whole title are removed.
      if (t.size() > 2 && t.front() == '[' && t.back() == ']') t = t.substr(1, t.size() - 2);
      // A new kitab starts with firstNumber 0, so the next bab heading sets it.
      kitabs.push_back({collapseSpaces(t), 0, lineNo, {}});
    } else if (startsWith(l, "### ||| ")) {
      std::string_view r = l.substr(8);
      std::size_t slash = r.find('/');
      int typed = -1;
      if (slash != std::string_view::npos) {
        std::size_t i = slash + 1;
        while (i < r.size() && r[i] == ' ') ++i;
        if (i < r.size() && isDigit(r[i])) {
          typed = 0;
          while (i < r.size() && isDigit(r[i])) typed = typed * 10 + (r[i++] - '0');
        }
      }
      // Headings run 1, 2, 3 ... with one heading missing and some numbers mistyped. Only the
      // first number of each kitab matters here: the typed one when it is close to the
      // heading's place in the sequence, else the place itself; alignRiyadKitabs then
      // checks it against the vocalised text.
      ++count;
      // Example: the fifth bab heading typed "/ 50" gets 5, because 50 is more than 5 away from
      // its place. Typed "/ 7" would give 7.
      int assigned = typed > 0 && std::abs(typed - count) <= 5 ? typed : count;
      // A heading with no readable number has typed -1, so it also counts as mistyped and resets
      // prev to -1.
      if (typed != prev + 1) ++mistyped;
      prev = typed;
      // Babs 1-83 stand before the first kitab (كتاب الأدب); al-Nawawi gives them no kitab
      // of their own, so they are named for what they are, not for the introduction.
      if (kitabs.empty() || (kitabs.size() == 1 && kitabs[0].firstNumber == 0 && isIntroduction(kitabs[0].titleAr)))
        kitabs.assign(1, {kFirstBabsTitle, 0});
      // Only the first bab under each kitab sets its number; later bab headings leave it as it is.
      if (kitabs.back().firstNumber == 0) {
        kitabs.back().firstNumber = assigned;
        kitabs.back().line = lineNo;
        collecting = true;
      }
    }
  }
  // A kitab heading with no bab under it has no start number and is dropped.
  kitabs.erase(std::remove_if(kitabs.begin(), kitabs.end(), [](const RiyadKitab& k) { return k.firstNumber == 0; }),
               kitabs.end());
  report.count("riyad mistyped headings", mistyped);
  return kitabs;
}

// Each kitab start is checked against hadiths firstNumber−3 … firstNumber+3, using hadiths[n−1].
// This relies on parseFahlRiyad numbering hadiths 1, 2, 3 … with no gaps.
void alignRiyadKitabs(std::vector<RiyadKitab>& kitabs, const std::vector<FahlHadith>& hadiths,
                      const std::string& fileLabel, BuildReport& report) {
  // Score is the share of the kitab's first 16 folded words found among the hadith's first 24. For
  // example, 12 hits out of 16 words gives 0.75.
  auto score = [](const std::string& a, const std::string& b) {
    std::vector<std::string> wa = splitSpaces(a), wb = splitSpaces(b);
    if (wa.size() > 16) wa.resize(16);
    if (wb.size() > 24) wb.resize(24);
    std::set<std::string> sb(wb.begin(), wb.end());
    std::size_t hit = 0;
    for (const auto& w : wa) hit += sb.count(w);
    return wa.empty() ? 0.0 : static_cast<double>(hit) / static_cast<double>(wa.size());
  };
  int prevFirst = 0;
  for (RiyadKitab& k : kitabs) {
    int best = k.firstNumber;
    double bestScore = -1;
    // Candidates must come after the previous kitab's start, so starts stay increasing.
    for (int n = k.firstNumber - 3; n <= k.firstNumber + 3; ++n) {
      if (n < 1 || n > static_cast<int>(hadiths.size()) || n <= prevFirst) continue;
      double s = score(k.firstWords, normalizeArabic(hadiths[n - 1].text));
      // Only a strictly higher score replaces the best, so on a tie the lowest candidate number
      // wins.
      if (s > bestScore + 1e-9) {
        bestScore = s;
        best = n;
      }
    }
    // Below 0.5, including the case with no candidate (score −1), the heading's own number is kept
    // and a warning is written.
    if (bestScore < 0.5) {
      report.warning(fileLabel, k.line, "Riyad kitab start not confirmed by the vocalised text",
                     k.titleAr + ", kept " + std::to_string(k.firstNumber));
    } else if (best != k.firstNumber) {
      report.warning(fileLabel, k.line, "Riyad kitab start corrected by the vocalised text",
                     std::to_string(k.firstNumber) + " -> " + std::to_string(best));
      k.firstNumber = best;
    }
    // Forces each start above the previous one; loadRiyadBooks needs increasing starts to place
    // hadiths.
    if (k.firstNumber <= prevFirst) k.firstNumber = prevFirst + 1;
    prevFirst = k.firstNumber;
  }
}

// Walks the file line by line and collects one FahlHadith per red number. Numbers must run 1, 2, 3
// … from the first numbered bab on. Footnote text is gathered per page and handed out to that
// page's hadiths when the page ends.
std::vector<FahlHadith> parseFahlRiyad(const std::string& text, const std::string& fileLabel, BuildReport& report) {
  std::vector<FahlHadith> out;
  bool inBody = false;
  FootnoteBlock footnotes;
  bool open = false;  // text lines still belong to the last hadith
  std::string pageFootnotes;
  // Emplace keeps the first hadith for a marker number, so a number used twice on one page goes to
  // the earlier hadith.
  std::unordered_map<int, std::size_t> pageMarkers;  // footnote number -> hadith index
  // The first hadith that was started or given text on this page.
  std::size_t pageFirstHadith = SIZE_MAX;
  std::string currentBab;

  // Splits the page's footnote text into items and files each one under the hadith that carried
  // its marker.
  auto flushPage = [&]() {
    if (!pageFootnotes.empty() && !out.empty()) {
      // Items start with "(k)" at the beginning of a line.
      std::vector<std::pair<int, std::string>> items;
      for (std::string_view l : splitLines(pageFootnotes)) {
        std::string s = collapseSpaces(l);
        int k = -1;
        if (startsWith(s, "(")) {
          std::size_t i = 1;
          int n = 0;
          while (i < s.size() && isDigit(s[i])) n = n * 10 + (s[i++] - '0');
          // An item opens with "(k)", with k digits and no space inside the parentheses.
          if (i > 1 && i < s.size() && s[i] == ')') k = n;
        }
        // A line without a marker continues the previous item; text before any numbered item
        // becomes an item of its own with k = −1.
        if (k >= 0 || items.empty())
          items.emplace_back(k, s);
        else
          items.back().second += "\n" + s;
      }
      for (auto& [k, s] : items) {
        auto it = pageMarkers.find(k);
        // An item whose marker was not seen on this page goes to the page's first hadith, else to
        // the last hadith read.
        std::size_t target = it != pageMarkers.end() ? it->second
                             : pageFirstHadith != SIZE_MAX ? pageFirstHadith
                                                           : out.size() - 1;
        // Footnotes read before any hadith exists are dropped, because the outer check needs a
        // hadith.
        if (target < out.size()) out[target].footnotes += s + "\n";
      }
    }
    pageFootnotes.clear();
    pageMarkers.clear();
    pageFirstHadith = SIZE_MAX;
  };

  std::size_t lineNo = 0;
  for (std::string_view l : splitLines(text)) {
    ++lineNo;
    std::string_view footnote;
    // Lines that the footnote block claims belong to the page notes and never to hadith text.
    if (footnotes.consume(l, &footnote)) {
      pageFootnotes += stripTags(footnote) + "\n";
      continue;
    }
    // A page break files the finished page's footnotes before the next page's text is read.
    if (startsWith(l, "=====") || startsWith(l, "#### NEW PAGE")) {
      flushPage();
      continue;
    }
    // Comment lines and lines wrapped in '*' are skipped.
    if (startsWith(l, "##COM##") || (startsWith(l, "*") && l.size() > 2 && l.back() == '*')) continue;
    if (isHeadingLine(l)) {
      // Once the first numbered bab is seen, red numbers start counting as hadiths.
      if (isBabLine(l)) inBody = true;
      if (std::string bab = babTitle(l); !bab.empty()) currentBab = bab;
      open = false;  // a heading ends the hadith; verses that open a bab are not hadith text
      continue;
    }
    std::string_view rest;
    int n = redNumber(l, rest);
    // A new hadith starts only at the next expected number, so hadith n sits at index n−1.
    if (n >= 0 && inBody && n == static_cast<int>(out.size()) + 1) {
      FahlHadith h;
      h.number = n;
      h.line = lineNo;
      h.bab = currentBab;
      out.push_back(std::move(h));
      open = true;
      if (pageFirstHadith == SIZE_MAX) pageFirstHadith = out.size() - 1;
      l = rest;
    } else if (n >= 0 && inBody && n > static_cast<int>(out.size()) + 1) {
      // A number that jumps ahead is reported and closes the open hadith. A number at or below the
      // last one is handled as text.
      report.skipped(fileLabel, lineNo, "Riyad hadith number out of sequence", std::to_string(n));
      open = false;  // its text must not run into the previous hadith
      continue;
    }
    // Text is kept only while a hadith is open, so lines after a heading and before the next
    // number are dropped.
    if (!open || out.empty()) continue;
    std::vector<int> markers;
    std::string clean = removeFootnoteMarkers(stripTags(removeInlinePageMarks(l)), &markers);
    // Markers are tied to the hadith now being read, for flushPage.
    for (int m : markers) pageMarkers.emplace(m, out.size() - 1);
    clean = collapseSpaces(clean);
    if (clean.empty()) continue;
    // A hadith carried over from the previous page becomes this page's first hadith when its text
    // continues here.
    if (pageFirstHadith == SIZE_MAX) pageFirstHadith = out.size() - 1;
    FahlHadith& h = out.back();
    if (!h.text.empty()) h.text += "\n";
    h.text += clean;
  }
  flushPage();
  return out;
}

// Splits one hadith into the takhrij citation, the companion lead-in, and the matn that remains.
// Paragraphs are its non-empty lines, and the matn joins whatever paragraphs are left with
// newlines.
RiyadParts splitRiyadHadith(const std::string& text) {
  RiyadParts parts;
  std::vector<std::string> paragraphs;
  for (std::string_view l : splitLines(text)) {
    std::string s = collapseSpaces(l);
    if (!s.empty()) paragraphs.push_back(s);
  }
  auto fold = [](const std::string& w) { return normalizeArabic(w); };
  auto isPunct = [&](const std::string& w) { return fold(w).empty(); };

  // The citation: al-Nawawi's takhrij closes a paragraph ("». متفق عليه.", "رواه مسلم.").
  for (std::size_t p = 0; p < paragraphs.size() && !parts.citation; ++p) {
    std::vector<std::string> w = splitSpaces(paragraphs[p]);
    for (std::size_t t = 0; t < w.size(); ++t) {
      std::string f = fold(w[t]);
      bool opener = (f == "متفق" && t + 1 < w.size() && (fold(w[t + 1]) == "عليه" || fold(w[t + 1]) == "علي")) ||
                    f == "رواه" || f == "رواهما" || f == "رواهن" || f == "اخرجه";
      if (!opener) continue;
      // An opener counts only at a sentence start: either first in the paragraph, or after a word
      // ending in . : " ) » ؛ ، or a word made only of punctuation.
      bool sentenceStart = t == 0;
      if (t > 0) {
        const std::string& prev = w[t - 1];
        char last = prev.back();
        sentenceStart = last == '.' || last == ':' || last == '"' || last == ')' || isPunct(prev) ||
                        endsWith(prev, "»") || endsWith(prev, "؛") || endsWith(prev, "،");
      }
      // If more than 60 words follow the opener, it is taken as part of the matn rather than a
      // closing citation.
      if (!sentenceStart || w.size() - t > 60) continue;
      std::string c = joinWords(w, t, w.size());
      while (!c.empty() && (c.back() == '.' || c.back() == ' ')) c.pop_back();
      parts.citation = c;
      // Only the first citation found is cut off. A paragraph that was only the citation becomes
      // empty and is left out of the matn.
      paragraphs[p] = joinWords(w, 0, t);
      break;
    }
  }

  // The companion lead-in: "وعن ... رضي الله عنه" at the start of the first paragraph.
  if (!paragraphs.empty()) {
    std::vector<std::string> w = splitSpaces(paragraphs[0]);
    std::size_t end = 0;
    // A lead-in is looked for only when the first paragraph opens with "عن" or "وعن"; otherwise
    // the sanad stays empty.
    if (!w.empty() && (fold(w[0]) == "وعن" || fold(w[0]) == "عن")) {
      for (std::size_t j = 1; j + 2 < w.size() && j < 45; ++j) {
        // Example: "وعن أبي هريرة رضي الله عنه قال: …" ends the sanad after "عنه" (end = 6), so
        // the matn starts with "قال:".
        if (fold(w[j]) == "رضي" && fold(w[j + 1]) == "الله" && startsWith(fold(w[j + 2]), "عن")) {
          end = j + 3;
          break;
        }
      }
      // Without the formula, the lead-in ends before the first speech verb or "ان"-form among the
      // first 15 words, and that word stays in the matn.
      if (end == 0) {
        for (std::size_t j = 1; j < w.size() && j < 15; ++j) {
          std::string f = fold(w[j]);
          if (f == "قال" || f == "قالت" || f == "قالا" || f == "ان" || f == "انه" || f == "انها" || f == "يقول") {
            end = j;
            break;
          }
        }
      }
    }
    while (end < w.size() && end > 0 && isPunct(w[end])) ++end;
    // Punctuation words right after the cut are moved into the sanad and then trimmed from its
    // end.
    std::string sanad = joinWords(w, 0, end);
    while (!sanad.empty() && (sanad.back() == ',' || sanad.back() == ' ' || sanad.back() == '-' || sanad.back() == ':'))
      sanad.pop_back();
    // The Arabic comma takes two bytes in UTF-8, so two bytes are removed.
    if (endsWith(sanad, "،")) sanad.resize(sanad.size() - 2);
    parts.sanad = sanad;
    paragraphs[0] = joinWords(w, end, w.size());
    // Drop punctuation that the cut left at the start of the matn.
    std::vector<std::string> m = splitSpaces(paragraphs[0]);
    // Leading punctuation is dropped from the matn, but an opening "«" is kept.
    std::size_t s = 0;
    while (s < m.size() && isPunct(m[s]) && m[s] != "«") ++s;
    paragraphs[0] = joinWords(m, s, m.size());
  }
  std::string matn;
  for (const std::string& p : paragraphs) {
    if (p.empty()) continue;
    if (!matn.empty()) matn += "\n";
    matn += p;
  }
  parts.matn = matn;
  return parts;
}

// Each "البخاري" followed by digits (volume/page) starts a citation. Every "(digits)" up to the
// next collection name or line end is collected. For example, "البخاري 5/ 12 (3667) ومسلم 7/ 3
// (2)" gives only "3667", because "ومسلم" contains the stop "مسلم".
std::vector<std::string> bukhariNumbersFromFootnotes(const std::string& footnotes) {
  std::vector<std::string> numbers;
  std::string t = stripTashkil(footnotes);
  static const std::string kBukhari = "البخاري";
  static const char* kStops[] = {"مسلم", "أبو داود", "الترمذي", "النسائي", "ابن ماجه", "أحمد", "مالك",
                                 "الدارمي", "ابن حبان", "الحميدي", "\n"};
  std::size_t pos = 0;
  // Search resumes just after the name, so repeated citations are all read.
  while ((pos = t.find(kBukhari, pos)) != std::string::npos) {
    std::size_t i = pos + kBukhari.size();
    pos = i;
    while (i < t.size() && t[i] == ' ') ++i;
    // Only the Sahih is cited as "البخاري <volume>/ <page> (<number>)"; "البخاري في الأدب
    // المفرد" and the like are other books.
    if (i >= t.size() || !isDigit(t[i])) continue;
    std::size_t end = t.size();
    for (const char* s : kStops) end = std::min(end, t.find(s, i));
    // Every parenthesised number in the span is taken, so a citation listing several numbers gives
    // several.
    for (std::size_t k = i; k < end; ++k) {
      if (t[k] != '(') continue;
      std::size_t j = k + 1;
      std::string n;
      while (j < end && isDigit(t[j])) n.push_back(t[j++]);
      if (!n.empty() && j < end && t[j] == ')') numbers.push_back(n);
    }
  }
  return numbers;
}

// True when "مسلم " is followed directly by a digit, the volume of a citation.
bool footnotesCiteMuslim(const std::string& footnotes) {
  std::string t = stripTashkil(footnotes);
  for (const char* s : {"ومسلم ", "مسلم "}) {
    std::size_t p = 0;
    while ((p = t.find(s, p)) != std::string::npos) {
      p += std::string(s).size();
      if (p < t.size() && isDigit(t[p])) return true;
    }
  }
  return false;
}

// Returns one BookInput per kitab, numbered from 1, holding its hadiths in order. Missing source
// files give an empty result with a warning, and a tagged file without kitabs throws.
std::vector<BookInput> loadRiyadBooks(const std::string& dataDir, BuildReport& report) {
  fs::path tagged = fs::path(dataDir) / kTaggedFile;
  fs::path fahl = fs::path(dataDir) / kFahlFile;
  if (!fs::exists(tagged) || !fs::exists(fahl)) {
    report.warning(kFahlFile, 0, "Riyad al-Salihin sources not found; collection 3 stays empty");
    return {};
  }
  std::vector<RiyadKitab> kitabs = parseRiyadKitabs(readFile(tagged.string()), kTaggedFile, report);
  std::vector<FahlHadith> hadiths = parseFahlRiyad(readFile(fahl.string()), kFahlFile, report);
  if (kitabs.empty()) throw std::runtime_error(std::string(kTaggedFile) + ": no kitab found");
  alignRiyadKitabs(kitabs, hadiths, kTaggedFile, report);
  std::vector<BookInput> books;
  for (std::size_t k = 0; k < kitabs.size(); ++k) {
    BookInput b;
    b.bookNumber = static_cast<int>(k + 1);
    b.titleAr = kitabs[k].titleAr;
    books.push_back(std::move(b));
  }
  // Hadiths come in increasing number and kitab starts increase, so one forward cursor places each
  // hadith. Hadiths before the first start stay in kitab 1.
  std::size_t k = 0;
  long long citations = 0;
  for (FahlHadith& h : hadiths) {
    while (k + 1 < kitabs.size() && h.number >= kitabs[k + 1].firstNumber) ++k;
    RiyadParts parts = splitRiyadHadith(h.text);
    // A hadith whose matn is empty after the split is reported and left out.
    if (parts.matn.empty()) {
      report.skipped(kFahlFile, h.line, "Riyad hadith without text", std::to_string(h.number));
      continue;
    }
    HadithInput in;
    in.number = std::to_string(h.number);
    in.sanad = parts.sanad;
    in.matn = parts.matn;
    in.citation = parts.citation;
    if (!h.bab.empty()) in.bab = h.bab;
    if (parts.citation) ++citations;
    if (parts.sanad.empty()) report.count("empty sanad 3");
    in.file = kFahlFile;
    in.line = h.line;
    in.bukhariNumbers = bukhariNumbersFromFootnotes(h.footnotes);
    in.citesMuslim = footnotesCiteMuslim(h.footnotes);
    in.muslimNumbers = muslimNumbersFromFootnotes(h.footnotes);
    books[k].hadiths.push_back(std::move(in));
  }
  auto& out = report.section("Riyad al-Salihin");
  out << "  kitabs: " << kitabs.size() << ", hadiths: " << hadiths.size() << ", with al-Nawawi's takhrij: " << citations
      << ", heading numbers out of sequence: " << report.get("riyad mistyped headings") << '\n';
  return books;
}

namespace {

// Three-word runs, as the alignment of the numbered editions compares texts.
std::vector<std::uint64_t> wordRuns(const std::string& folded) { return makeAlignText(folded).runs; }

// The hadith proper: al-Nawawi's explanations follow the first paragraph.
std::vector<std::uint64_t> riyadRuns(const std::string& matn) {
  // Only the first line is compared; later lines are not matched against the other collections.
  return wordRuns(normalizeArabic(matn.substr(0, matn.find('\n'))));
}

struct SahihRow {
  std::int64_t id;
  int collection;
  std::vector<std::uint64_t> runs;
};

// The matns of Bukhari and Muslim, by standard number and by their three-word runs. Runs
// shared by hundreds of hadiths are formulas ("صلي الله عليه وسلم") and say nothing.
class SahihIndex {
 public:
  // `collections`: the ids to index, as an SQL list ("1, 2").
  explicit SahihIndex(SqliteDb& db, const std::string& collections = "1, 2") {
    // Rows are read in id order, so a row's index k follows id order, and ties in bestByText go to
    // the lower id.
    SqliteStmt st(db.handle(), "SELECT id, collection_id, hadith_number, matn_ar FROM hadiths WHERE collection_id IN (" +
                                   collections + ") ORDER BY id");
    while (st.step()) {
      std::size_t k = rows_.size();
      rows_.push_back({st.columnInt(0), static_cast<int>(st.columnInt(1)), wordRuns(normalizeArabic(st.columnText(3)))});
      // runIndex_ maps each run to every row carrying it; a row appears once for each time the run
      // occurs in its list.
      for (std::uint64_t r : rows_[k].runs) runIndex_[r].push_back(k);
      // One row may be reached by several numbers, and one number may reach several rows.
      for (const std::string& n : numbersOf(rows_[k].collection, st.columnText(2)))
        byNumber_[{rows_[k].collection, n}].push_back(k);
    }
  }

  // Share of the Riyad runs that a hadith carries.
  static double carried(const std::vector<std::uint64_t>& riyad, const SahihRow& row) {
    // Example: 10 Riyad runs of which 4 occur in the row give 0.4. The binary search requires each
    // row's runs to be sorted.
    if (riyad.empty()) return 0.0;
    std::size_t n = 0;
    for (std::uint64_t r : riyad)
      if (std::binary_search(row.runs.begin(), row.runs.end(), r)) ++n;
    return static_cast<double>(n) / static_cast<double>(riyad.size());
  }

  const std::vector<std::size_t>* byNumber(int collection, const std::string& number) const {
    auto it = byNumber_.find({collection, number});
    return it == byNumber_.end() ? nullptr : &it->second;
  }

  // The hadith carrying most of the text; among equals (a text repeated under several
  // chains) the first in reading order, Bukhari before Muslim.
  // `allowed`: the collections the hadith may be in (al-Nawawi's takhrij names them).
  std::optional<std::pair<std::size_t, double>> bestByText(const std::vector<std::uint64_t>& riyad,
                                                           const std::set<int>& allowed) const {
    // Rows sharing at least one informative run become candidates; the hit count only selects
    // them, and the final score is carried().
    std::unordered_map<std::size_t, int> hits;
    for (std::uint64_t r : riyad) {
      auto it = runIndex_.find(r);
      // Runs found in more than 200 rows are skipped as formulas.
      if (it == runIndex_.end() || it->second.size() > 200) continue;
      for (std::size_t k : it->second)
        if (allowed.count(rows_[k].collection)) ++hits[k];
    }
    std::optional<std::pair<std::size_t, double>> best;
    for (const auto& [k, n] : hits) {
      (void)n;
      double c = carried(riyad, rows_[k]);
      // The higher share wins, and on equal shares the lower row index wins.
      if (!best || c > best->second || (c == best->second && k < best->first)) best = std::make_pair(k, c);
    }
    return best;
  }

  const SahihRow& row(std::size_t k) const { return rows_[k]; }

 private:
  // Bukhari: every number of a range "3667-3668"; Muslim: the number a report stands under.
  static std::vector<std::string> numbersOf(int collection, const std::string& label) {
    // Collection 2 keeps the label up to the first '.' or space.
    if (collection == 2) return {label.substr(0, label.find_first_of(". "))};
    std::vector<std::string> out;
    std::size_t dash = label.find('-');
    if (dash == std::string::npos) return {label};
    char* end = nullptr;
    long a = std::strtol(label.c_str(), &end, 10), b = std::strtol(label.c_str() + dash + 1, &end, 10);
    // "3667-3668" gives both numbers. A reversed range, or one spanning 20 or more, keeps only the
    // part before the dash; "12-50" gives "12".
    if (a > 0 && b >= a && b - a < 20)
      for (long n = a; n <= b; ++n) out.push_back(std::to_string(n));
    else
      out.push_back(label.substr(0, dash));
    return out;
  }

  // Indexed rows in id order; the other maps store positions in this vector.
  std::vector<SahihRow> rows_;
  std::unordered_map<std::uint64_t, std::vector<std::size_t>> runIndex_;
  std::map<std::pair<int, std::string>, std::vector<std::size_t>> byNumber_;
};

// A takhrij number is trusted only when the hadith under it carries the Riyad text: a
// footnote that points one hadith off (a drifted or mistyped number) must not send the
// reader to a neighbour.
constexpr double kCarriedByNumber = 0.3;
// Without a number, the text alone must be carried in the greater part.
constexpr double kCarriedByText = 0.6;
// Too few runs to tell two hadiths apart.
constexpr std::size_t kMinRuns = 3;

}  // namespace

// "ومسلم 6/ 48 (1907)" gives "1907". Only the form digits, '/', digits, then a parenthesised
// number is accepted, and only its first parenthesised number is taken.
std::vector<std::string> muslimNumbersFromFootnotes(const std::string& footnotes) {
  // "ومسلم 6/ 48 (1907)": the number right after volume and page is 'Abd al-Baqi's; the
  // parenthesised numbers after it count the reports inside the book.
  std::vector<std::string> numbers;
  std::string t = stripTashkil(footnotes);
  static const std::string kMuslim = "مسلم ";
  std::size_t pos = 0;
  while ((pos = t.find(kMuslim, pos)) != std::string::npos) {
    std::size_t i = pos + kMuslim.size();
    pos = i;
    auto digits = [&](std::size_t& k) {
      std::size_t from = k;
      while (k < t.size() && isDigit(t[k])) ++k;
      return k > from;
    };
    // Digits must be followed directly by '/', with no space before it.
    if (!digits(i) || i >= t.size() || t[i] != '/') continue;
    ++i;
    while (i < t.size() && t[i] == ' ') ++i;
    if (!digits(i)) continue;
    while (i < t.size() && t[i] == ' ') ++i;
    if (i >= t.size() || t[i] != '(') continue;
    std::size_t from = ++i;
    if (!digits(i) || i >= t.size() || t[i] != ')') continue;
    numbers.push_back(t.substr(from, i - from));
  }
  return numbers;
}

// The collections al-Nawawi's takhrij line names ("متفق عليه", "رواه مسلم", "رواه أبو داود
// والترمذي"). A text is linked by its words alone only to a collection he names: a hadith he
// attributes to the Sunan is not al-Bukhari's because a few phrases recur there.
std::set<int> namedCollections(const std::optional<std::string>& takhrij) {
  // Returns nothing for a missing citation. Padding with spaces makes each name match only as
  // whole words in the folded text.
  std::set<int> out;
  if (!takhrij) return out;
  const std::string t = " " + normalizeArabic(*takhrij) + " ";
  auto has = [&](const char* words) { return t.find(" " + normalizeArabic(words) + " ") != std::string::npos; };
  // "متفق عليه" names both collection 1 and collection 2.
  if (has("متفق عليه") || has("البخاري")) out.insert(1);
  if (has("متفق عليه") || has("مسلم")) out.insert(2);
  if (has("ابو داود") || has("داود")) out.insert(4);
  if (has("الترمذي")) out.insert(5);
  if (has("النسائي")) out.insert(6);
  if (has("ابن ماجه")) out.insert(7);
  if (has("مالك") || has("الموطا")) out.insert(8);
  return out;
}

// For each Riyad hadith, first tries the editor's footnote numbers, checked against the text. When
// those fail, it falls back to the best text match in the named Sahih collections, and writes the
// chosen row id into linked_sahih_hadith_id.
void linkRiyad(SqliteDb& db, const std::vector<BookInput>& books, BuildReport& report) {
  SahihIndex sahih(db);
  SqliteStmt upd(db.handle(), "UPDATE hadiths SET linked_sahih_hadith_id = ? WHERE id = ?");
  long long byNumber[3] = {0, 0, 0}, byText = 0, refused = 0, unlinked = 0, tooShort = 0;
  std::vector<std::string> refusedList, unlinkedList;
  for (const BookInput& b : books)
    for (const HadithInput& h : b.hadiths) {
      std::vector<std::uint64_t> runs = riyadRuns(h.matn);
      // al-Bukhari's hadith is preferred when it carries the text (al-Nawawi names him
      // first), else Muslim's.
      std::optional<std::pair<std::size_t, double>> best;
      bool hadNumber = false;
      // Bukhari numbers are tried first, so Muslim numbers are consulted only when no Bukhari row
      // reached kCarriedByNumber. Example: Bukhari 0.2 then Muslim 0.5 links to Muslim.
      auto consider = [&](int collection, const std::vector<std::string>& numbers) {
        if (best && best->second >= kCarriedByNumber) return;
        for (const std::string& n : numbers) {
          const std::vector<std::size_t>* rows = sahih.byNumber(collection, n);
          if (!rows) continue;
          hadNumber = true;
          for (std::size_t k : *rows) {
            double c = SahihIndex::carried(runs, sahih.row(k));
            if (!best || c > best->second) best = std::make_pair(k, c);
          }
        }
      };
      // The editor's footnote numbers are taken in the collections al-Nawawi names (all of
      // them when his line names none): "رواه مسلم" is not linked to the editor's Bukhari number.
      const std::set<int> named = namedCollections(h.citation);
      // A citation naming only Sunan collections excludes both Sahih numbers.
      if (named.empty() || named.count(1)) consider(1, h.bukhariNumbers);
      if (named.empty() || named.count(2)) consider(2, h.muslimNumbers);
      std::optional<std::int64_t> target;
      // A hadith with too few runs is never linked, even when a footnote number matched.
      if (runs.size() < kMinRuns) {
        ++tooShort;
      } else if (best && best->second >= kCarriedByNumber) {
        target = sahih.row(best->first).id;
        ++byNumber[sahih.row(best->first).collection];
      } else {
        // Counted as refused only when some footnote number was found in the index.
        if (hadNumber) {
          ++refused;
          if (refusedList.size() < 40)
            refusedList.push_back(h.number + " (" + (h.bukhariNumbers.empty() ? "" : "خ " + h.bukhariNumbers.front()) +
                                  (h.muslimNumbers.empty() ? "" : " م " + h.muslimNumbers.front()) + ")");
        }
        // The index holds only collections 1 and 2, so a named list without them gives no text
        // match.
        auto text = sahih.bestByText(runs, named.empty() ? std::set<int>{1, 2} : named);
        if (text && text->second >= kCarriedByText) {
          target = sahih.row(text->first).id;
          ++byText;
        }
      }
      // A hadith left unlinked is listed only when its footnotes cite a Sahih.
      if (target) {
        upd.bind(1, *target).bind(2, h.id).run();
      } else if (!h.bukhariNumbers.empty() || !h.muslimNumbers.empty() || h.citesMuslim) {
        ++unlinked;
        unlinkedList.push_back(h.number);
      }
    }
  auto& out = report.section("Riyad links");
  out << "  by takhrij number, text confirmed: Bukhari " << byNumber[1] << ", Muslim " << byNumber[2]
      << "\n  takhrij number refused (the hadith under it does not carry the text): " << refused
      << "\n  linked by text alone: " << byText << "\n  too short to link: " << tooShort
      << "\n  citing a Sahih but left unlinked: " << unlinked << '\n';
  if (!refusedList.empty()) {
    out << "  refused numbers (first 40):";
    for (const std::string& r : refusedList) out << ' ' << r;
    out << '\n';
  }
  if (!unlinkedList.empty()) {
    out << "  unlinked Riyad numbers:";
    for (const std::string& r : unlinkedList) out << ' ' << r;
    out << '\n';
  }
  report.count("riyad linked by number", byNumber[1] + byNumber[2]);
  report.count("riyad linked by text", byText);
}

// Covers only Riyad rows still without a link, so it never replaces a link written by linkRiyad.
// It matches them by text within the Sunan collections the citation names.
void linkRiyadToSunan(SqliteDb& db, BuildReport& report) {
  SahihIndex sunan(db, "4, 5, 6, 7, 8");
  SqliteStmt sel(db.handle(),
                 "SELECT id, hadith_number, matn_ar, source_citation_ar FROM hadiths WHERE collection_id = 3 AND "
                 "linked_sahih_hadith_id IS NULL ORDER BY id");
  SqliteStmt upd(db.handle(), "UPDATE hadiths SET linked_sahih_hadith_id = ? WHERE id = ?");
  long linked = 0, notCarried = 0;
  std::vector<std::string> linkedList;
  while (sel.step()) {
    std::set<int> named =
        namedCollections(sel.columnIsNull(3) ? std::nullopt : std::optional<std::string>(sel.columnText(3)));
    // Sahih names are removed, because only collections 4–8 are indexed here.
    named.erase(1);
    named.erase(2);
    if (named.empty()) continue;
    std::vector<std::uint64_t> runs = riyadRuns(sel.columnText(2));
    if (runs.size() < kMinRuns) continue;
    auto best = sunan.bestByText(runs, named);
    // A match needs the same 0.6 share as text-only Sahih links.
    if (!best || best->second < kCarriedByText) {
      ++notCarried;
      continue;
    }
    upd.bind(1, sunan.row(best->first).id).bind(2, sel.columnInt(0)).run();
    ++linked;
  }
  report.section("Riyad links to the Sunan")
      << "  hadiths al-Nawawi attributes to the Sunan or the Muwatta, linked to the one carrying the text: " << linked
      << "\n  left unlinked, no hadith of the named collections carries the text: " << notCarried << '\n';
}

}  // namespace nurvel::builder
