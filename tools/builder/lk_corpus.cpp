/*
 * Reads the corpus's per-book CSV files into books of hadiths. loadLkCollection finds the
 * ChapterN.csv files, sorts them by N and passes each file's text to parseLkBookCsv. That function
 * maps header names to column positions, then walks the rows, reporting and skipping the ones it
 * cannot use. The first valid row fixes the book's number and title, and section headings carry
 * forward from row to row. Books left with no hadiths are reported and dropped.
 */
#include "lk_corpus.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <stdexcept>

#include "csv_reader.h"
#include "text_util.h"

namespace nurvel::builder {
namespace {

// The corpus writes a missing value as the literal "nan".
std::string valueOrEmpty(const std::string& v) {
  // Spaces are collapsed before the comparison, so a padded " nan " also becomes empty.
  std::string s = collapseSpaces(v);
  return s == "nan" ? std::string() : s;
}

// Returns -1 for empty or non-digit input, which callers treat as missing; "12" gives 12.
int parseBookNumber(const std::string& raw) {
  std::string s = cleanHadithNumber(raw);
  if (s.empty()) return -1;
  for (char c : s)
    if (c < '0' || c > '9') return -1;
  return std::stoi(s);
}

// Digits with inner hyphens only: "3667-3668" passes, while "-5", "12-" and "" fail.
bool validNumber(const std::string& n) {
  if (n.empty() || n.front() == '-' || n.back() == '-') return false;
  for (char c : n)
    if (!((c >= '0' && c <= '9') || c == '-')) return false;
  return true;
}

}  // namespace

LkBook parseLkBookCsv(const std::string& text, const std::string& fileLabel, BuildReport& report) {
  CsvReader reader(text);
  CsvRecord rec;
  std::string error;
  LkBook book;
  book.number = -1;
  std::map<std::string, std::size_t> col;
  // The first record must be the header, since no column can be found without it, so a failure
  // here throws instead of skipping.
  if (!reader.next(rec, error) || !error.empty())
    throw std::runtime_error(fileLabel + ": unreadable CSV header");
  // If a header name appears twice, the later position overwrites the earlier one.
  for (std::size_t i = 0; i < rec.fields.size(); ++i) col[collapseSpaces(rec.fields[i])] = i;
  for (const char* need : {"Chapter_Number", "Chapter_Arabic", "Hadith_number", "Arabic_Isnad", "Arabic_Matn"})
    if (!col.count(need)) throw std::runtime_error(fileLabel + ": CSV header lacks column " + need);
  const std::size_t width = rec.fields.size();
  const bool hasSection = col.count("Section_Arabic") > 0;
  const bool hasGrade = col.count("Arabic_Grade") > 0;
  const bool hasComment = col.count("Arabic_Comment") > 0;
  std::string currentBab;
  while (reader.next(rec, error)) {
    // A blank line reads as one empty field and is skipped without a report entry.
    if (rec.fields.size() == 1 && collapseSpaces(rec.fields[0]).empty() && error.empty()) continue;
    if (!error.empty()) {
      report.skipped(fileLabel, rec.line, "malformed CSV record: " + error);
      continue;
    }
    // Rows must have the header's width, which keeps every col[...] index in range.
    if (rec.fields.size() != width) {
      report.skipped(fileLabel, rec.line, "CSV record with " + std::to_string(rec.fields.size()) +
                                              " fields instead of " + std::to_string(width));
      continue;
    }
    int bookNumber = parseBookNumber(rec.fields[col["Chapter_Number"]]);
    std::string title = valueOrEmpty(rec.fields[col["Chapter_Arabic"]]);
    if (bookNumber < 0) {
      report.skipped(fileLabel, rec.line, "book number missing or not a number");
      continue;
    }
    // A book number of -1 means no valid row has been seen yet.
    if (book.number < 0) {
      book.number = bookNumber;
      book.titleAr = title;
    } else if (bookNumber != book.number) {
      report.skipped(fileLabel, rec.line, "row of another book inside a book file");
      continue;
    }
    // A title missing on the first row is taken from the first later row that has one.
    if (book.titleAr.empty()) book.titleAr = title;
    LkHadith h;
    h.number = cleanHadithNumber(valueOrEmpty(rec.fields[col["Hadith_number"]]));
    h.sanad = valueOrEmpty(rec.fields[col["Arabic_Isnad"]]);
    h.matn = valueOrEmpty(rec.fields[col["Arabic_Matn"]]);
    if (hasSection) {
      std::string bab = valueOrEmpty(rec.fields[col["Section_Arabic"]]);
      // An empty section cell keeps the previous heading.
      if (!bab.empty()) currentBab = bab;
    }
    h.bab = currentBab;
    if (hasGrade) h.grade = valueOrEmpty(rec.fields[col["Arabic_Grade"]]);
    if (hasComment) h.comment = valueOrEmpty(rec.fields[col["Arabic_Comment"]]);
    h.file = fileLabel;
    h.line = rec.line;
    // These checks run after currentBab is updated, so a skipped row's heading still carries over
    // to the rows after it.
    if (!validNumber(h.number)) {
      report.skipped(fileLabel, rec.line, "hadith number missing or malformed");
      continue;
    }
    if (h.sanad.empty() && h.matn.empty()) {
      report.skipped(fileLabel, rec.line, "hadith without sanad and matn");
      continue;
    }
    book.hadiths.push_back(std::move(h));
  }
  return book;
}

std::vector<LkBook> loadLkCollection(const std::string& dir, const std::string& labelPrefix,
                                     BuildReport& report) {
  namespace fs = std::filesystem;
  static const std::regex kName(R"(Chapter(\d+)\.csv)");
  std::vector<std::pair<int, fs::path>> files;
  for (const auto& e : fs::directory_iterator(dir)) {
    std::smatch m;
    std::string name = e.path().filename().string();
    if (std::regex_match(name, m, kName)) files.emplace_back(std::stoi(m[1]), e.path());
  }
  // Pairs sort by the parsed number, so Chapter10 comes after Chapter9, not after Chapter1.
  std::sort(files.begin(), files.end());
  std::vector<LkBook> books;
  for (const auto& [n, path] : files) {
    std::string label = labelPrefix + "/" + path.filename().string();
    LkBook b = parseLkBookCsv(readFile(path.string()), label, report);
    if (b.hadiths.empty()) {
      report.skipped(label, 1, "book file without usable rows");
      continue;
    }
    // A book whose rows gave no title is named by its number, for example "كتاب 7".
    if (b.titleAr.empty()) b.titleAr = "كتاب " + std::to_string(b.number);
    // One of al-Tirmidhi's titles is cut inside the eulogy ("… عن رسول الله صلى الله").
    if (endsWith(b.titleAr, "صلى الله")) b.titleAr += " عليه وسلم";
    books.push_back(std::move(b));
  }
  return books;
}

}  // namespace nurvel::builder
