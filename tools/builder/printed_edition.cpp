/*
 * Turns an OpenITI mARkdown edition into a list of kitab titles and numbered reports in reading
 * order. parsePrintedEdition skips past the metadata header, then reads each line once, carrying
 * the current kitab index, bab title, bab counter and the report being filled. Lines opening with
 * "###" become a report number, a kitab or a bab; "~~" lines extend the last heading or paragraph;
 * other "#" lines add paragraphs to the open report. Each line is cleaned of markers, tags, page
 * references and "@MATN@" before it is classified, and stray trailing zeros are dropped only once
 * every report is complete.
 */
#include "printed_edition.h"

#include <optional>

#include "text_util.h"

namespace nurvel::builder {
namespace {

// Reads ASCII or Arabic-Indic digits at the start of `s`; `used` receives the bytes read.
std::optional<std::string> leadingDigits(std::string_view s, std::size_t* used) {
  std::string digits;
  std::size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= '0' && c <= '9') {
      digits += static_cast<char>(c);
      ++i;
    } else if (i + 1 < s.size() && c == 0xD9 && static_cast<unsigned char>(s[i + 1]) >= 0xA0 &&
               static_cast<unsigned char>(s[i + 1]) <= 0xA9) {  // U+0660..U+0669
      // Arabic-Indic digits are two UTF-8 bytes, D9 followed by A0..A9, so the second byte minus
      // 0xA0 gives the digit: U+0663 is D9 A3, and 0xA3 - 0xA0 = 3.
      digits += static_cast<char>('0' + (static_cast<unsigned char>(s[i + 1]) - 0xA0));
      i += 2;
    } else if (i + 1 < s.size() && c == 0xDB && static_cast<unsigned char>(s[i + 1]) >= 0xB0 &&
               static_cast<unsigned char>(s[i + 1]) <= 0xB9) {  // U+06F0..U+06F9
      digits += static_cast<char>('0' + (static_cast<unsigned char>(s[i + 1]) - 0xB0));
      i += 2;
    } else {
      break;
    }
  }
  // On failure `used` is left untouched, which is why callers set it to 0 first.
  if (digits.empty()) return std::nullopt;
  *used = i;
  return digits;
}

// "N - rest" -> (N, rest); nothing when the text does not open with a number and a dash.
std::optional<std::pair<std::string, std::string>> numberAndRest(const std::string& s) {
  std::size_t used = 0;
  auto digits = leadingDigits(s, &used);
  if (!digits) return std::nullopt;
  std::size_t i = used;
  while (i < s.size() && s[i] == ' ') ++i;
  // Spaces may separate the number from the dash: "12 - " yields ("12", ""), while "3 - كتاب
  // الصلاة" yields ("3", "كتاب الصلاة").
  if (i >= s.size() || s[i] != '-') return std::nullopt;
  return std::make_pair(*digits, collapseSpaces(std::string_view(s).substr(i + 1)));
}

// "[ص: 32]" page references of the printed volumes.
std::string stripPageRefs(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    // The pattern is four bytes: '[', the two bytes of ص, and ':'.
    if (text.compare(i, 4, "[\xD8\xB5:") == 0) {  // "[ص:"
      std::size_t close = text.find(']', i);
      // The reference is cut only when its ']' falls within 24 bytes; a "[ص:" with no bracket near
      // it stays in the text.
      if (close != std::string_view::npos && close - i < 24) {
        i = close + 1;
        continue;
      }
    }
    out += text[i++];
  }
  return out;
}

std::string removeAll(std::string s, std::string_view what) {
  // The search restarts from the beginning after every erase, so an occurrence that two erasures
  // bring together is removed as well.
  for (std::size_t p; (p = s.find(what)) != std::string::npos;) s.erase(p, what.size());
  return s;
}

std::string cleanLine(std::string_view raw) {
  // OpenITI markers come off first, then page references, then tags.
  std::string s = stripTags(stripPageRefs(stripOpenItiMarkers(raw)));
  s = removeAll(std::move(s), "@MATN@");
  return collapseSpaces(s);
}

// The Shamela export of al-Nasa'i ends many reports with a stray "0" glued to the last word
// ("»0", "توليت0"); a number in the text never stands there alone.
std::string dropStrayZero(std::string s) {
  // "توليت0" loses its zero, but "10" keeps it because a digit stands before it; a lone "0" is
  // shorter than two bytes and is kept.
  if (s.size() >= 2 && s.back() == '0' && !(s[s.size() - 2] >= '0' && s[s.size() - 2] <= '9')) s.pop_back();
  return collapseSpaces(s);
}

bool opensKitab(const std::string& heading) {
  for (const char* w : {"كتاب", "أبواب", "افتتاح"})
    if (startsWith(heading, w)) return true;
  return false;
}

}  // namespace

std::string PrintedReport::text() const {
  std::string out;
  for (const std::string& p : paragraphs) {
    // Empty paragraphs are skipped, so the joined text never holds a double space.
    if (p.empty()) continue;
    if (!out.empty()) out += ' ';
    out += p;
  }
  return out;
}

PrintedEdition parsePrintedEdition(const std::string& text) {
  PrintedEdition ed;
  std::vector<std::string_view> lines = splitLines(text);
  std::size_t start = 0;
  // Without the header-end line, start stays 0 and the whole text is parsed.
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (startsWith(lines[i], "#META#Header#End#")) {
      start = i + 1;
      break;
    }
  int kitab = -1;
  std::string bab;
  int babSeq = 0;
  PrintedReport* current = nullptr;  // the report text lines belong to
  enum class Last { Other, Kitab, Bab, Paragraph } last = Last::Other;
  bool headingOpen = false;  // a bab heading whose words may run on to the next line

  auto appendHeading = [&](const std::string& more) {
    if (more.empty()) return;
    if (last == Last::Kitab && !ed.kitabs.empty())
      ed.kitabs.back() = collapseSpaces(ed.kitabs.back() + ' ' + more);
    else if (last == Last::Bab)
      bab = collapseSpaces(bab + ' ' + more);
  };

  for (std::size_t i = start; i < lines.size(); ++i) {
    std::string_view raw = lines[i];
    if (startsWith(raw, "###")) {
      std::size_t p = 3;
      while (p < raw.size() && (raw[p] == ' ' || raw[p] == '|' || raw[p] == '$')) ++p;
      const std::string heading = cleanLine(raw.substr(p));
      headingOpen = false;
      if (heading.empty()) continue;  // a page reference or an empty heading
      auto nr = numberAndRest(heading);
      // Only a number with nothing after it opens a report; a number followed by a title falls
      // through to the kitab branch below.
      if (nr && nr->second.empty()) {
        PrintedReport r;
        r.number = nr->first;
        r.kitab = kitab;
        r.bab = bab;
        r.babSeq = babSeq;
        r.line = i + 1;
        ed.reports.push_back(std::move(r));
        current = &ed.reports.back();
        last = Last::Other;
        continue;
      }
      const std::string title = nr ? nr->second : heading;
      current = nullptr;
      // Every titled heading, kitab or bab, advances babSeq, so two babs both titled "باب" still
      // get distinct values.
      ++babSeq;
      if (nr || opensKitab(title)) {
        ed.kitabs.push_back(title);
        kitab = static_cast<int>(ed.kitabs.size()) - 1;
        bab.clear();
        last = Last::Kitab;
      } else {
        bab = title;
        last = Last::Bab;
        // Only a bab heading may run on, so only a bab ever receives the "</span>" tail lines
        // handled below.
        headingOpen = true;
      }
      continue;
    }
    if (startsWith(raw, "~~")) {
      const std::string more = cleanLine(raw.substr(2));
      // After a heading, "~~" extends that heading; otherwise it joins the open report's last
      // paragraph. A line with neither, before any report, is dropped.
      if (last == Last::Kitab || last == Last::Bab) {
        appendHeading(more);
      } else if (current && !current->paragraphs.empty() && !more.empty()) {
        current->paragraphs.back() = collapseSpaces(current->paragraphs.back() + ' ' + more);
      }
      continue;
    }
    if (startsWith(raw, "#")) {
      std::string_view body = raw.substr(1);
      // The marker is checked on the raw body because cleanLine removes it.
      const bool marksMatn = body.find("@MATN@") != std::string_view::npos;
      // al-Nasa'i's export breaks some bab headings over a text line closed by "</span>".
      const bool headingTail = headingOpen && body.find("</span>") != std::string_view::npos;
      const std::string line = cleanLine(body);
      if (line.empty()) continue;
      if (headingTail) {
        appendHeading(line);
        continue;
      }
      headingOpen = false;
      if (auto nr = numberAndRest(line); nr && nr->second.empty()) {  // the Muwatta's "# N - "
        PrintedReport r;
        r.number = nr->first;
        r.kitab = kitab;
        r.bab = bab;
        r.babSeq = babSeq;
        r.line = i + 1;
        ed.reports.push_back(std::move(r));
        current = &ed.reports.back();
        last = Last::Other;
        continue;
      }
      if (!current) {  // words under a heading before its first report
        last = Last::Other;
        continue;
      }
      // Only the first marked paragraph is recorded; its index is the size before the push, which
      // is the position of the line about to be added.
      if (marksMatn && current->matnParagraph < 0)
        current->matnParagraph = static_cast<int>(current->paragraphs.size());
      current->paragraphs.push_back(line);
      last = Last::Paragraph;
    }
  }
  // Zeros are dropped only after "~~" continuations have been joined, so only the true end of a
  // paragraph is trimmed.
  for (PrintedReport& r : ed.reports)
    for (std::string& p : r.paragraphs) p = dropStrayZero(std::move(p));
  return ed;
}

PrintedEdition readPrintedEdition(const std::string& path) { return parsePrintedEdition(readFile(path)); }

}  // namespace nurvel::builder
