/*
 * Closes the standard numbers no corpus row carries, in phases that share `have`, the set of
 * numbers already covered. It counts the gaps in the edition's number range, collapses labels
 * written number by number, and relabels a repeated number that stands alone in a free gap. It
 * then inserts edition reports the corpus lacks after the last row numbered below them. For
 * al-Bukhari only, it gives a textless edition number to the row after it. The flat index `all` is
 * rebuilt after insertions, and what is still missing is returned and reported.
 */
#include "standard_number_gaps.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "core/arabic_norm.h"
#include "sunan.h"
#include "text_util.h"

namespace nurvel::builder {
namespace {

std::optional<long> wholeNumber(const std::string& s) {
  // Nine digits at most keeps std::stol within range even where long is 32 bits; an empty part, a
  // sign or any other character gives no number.
  if (s.empty() || s.size() > 9 || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  return std::stol(s);
}

// The standard numbers a label carries: "36", "36.2" -> 36; "3667-3668" -> both; a follow-up
// ("36 تابع") or the introduction ("مقدمة 5") carries none.
std::vector<long> numbersOf(const std::string& label) {
  std::vector<long> out;
  // A space marks a label such as "36 تابع" or "مقدمة 5", which carries no number.
  if (label.find(' ') != std::string::npos) return out;
  std::vector<long> parts;
  std::size_t start = 0;
  // The `<=` lets an empty label or a trailing dash ("36-") reach wholeNumber with an empty part,
  // which rejects the whole label.
  while (start <= label.size()) {
    std::size_t dash = label.find('-', start);
    std::string part = label.substr(start, dash == std::string::npos ? std::string::npos : dash - start);
    if (auto n = wholeNumber(part.substr(0, part.find('.')))) parts.push_back(*n);
    else return {};
    if (dash == std::string::npos) break;
    start = dash + 1;
  }
  if (parts.size() == 1) return parts;
  // Only the first and last parts count, so "5709-5710-5711" gives all three. At most 50 numbers
  // are produced, and a reversed range such as "12-10" gives none.
  for (long n = parts.front(); n <= parts.back() && n - parts.front() < 50; ++n) out.push_back(n);
  return out;
}

std::string rangeLabel(long first, long last) {
  return first == last ? std::to_string(first) : std::to_string(first) + "-" + std::to_string(last);
}

struct At {
  std::size_t book, index;
};

}  // namespace

NumberGaps fillStandardNumberGaps(std::vector<LkBook>& books, const std::vector<ReferenceRow>& reference,
                                  NumberKind kind, BuildReport& report) {
  const bool bukhari = kind == NumberKind::Bukhari;
  auto& o = report.section(std::string(bukhari ? "Bukhari" : "Muslim") + " numbers without a row");
  long lo = 0, hi = 0;
  // A reference number with a non-numeric part stays out of referenceOf and out of lo and hi.
  std::map<long, std::vector<std::size_t>> referenceOf;  // whole number -> its reports in the edition
  for (std::size_t t = 0; t < reference.size(); ++t)
    if (auto n = wholeNumber(reference[t].number.substr(0, reference[t].number.find('.')))) {
      referenceOf[*n].push_back(t);
      if (lo == 0 || *n < lo) lo = *n;
      hi = std::max(hi, *n);
    }
  // Rows are rebuilt on demand because insertions below shift every later index.
  auto rows = [&] {
    std::vector<At> out;
    for (std::size_t b = 0; b < books.size(); ++b)
      for (std::size_t i = 0; i < books[b].hadiths.size(); ++i) out.push_back({b, i});
    return out;
  };
  auto covered = [&] {
    std::set<long> s;
    for (const LkBook& b : books)
      for (const LkHadith& h : b.hadiths)
        for (long n : numbersOf(h.number)) s.insert(n);
    return s;
  };
  NumberGaps gaps;
  std::set<long> have = covered();
  // gaps.before is counted over the edition's range from the corpus numbers as they stood before
  // any change.
  for (long n = lo; n <= hi; ++n)
    if (!have.count(n)) ++gaps.before;

  // A range written number by number ("5709-5710-5711-5712") reads as one.
  for (LkBook& b : books)
    for (LkHadith& h : b.hadiths)
      if (std::count(h.number.begin(), h.number.end(), '-') > 1)
        if (std::vector<long> ns = numbersOf(h.number); !ns.empty()) h.number = rangeLabel(ns.front(), ns.back());

  // A row under a number an earlier row already carries, standing in a gap.
  std::set<std::string> seen;
  std::vector<At> all = rows();
  auto at = [&](std::size_t k) -> LkHadith& { return books[all[k].book].hadiths[all[k].index]; };
  for (std::size_t k = 0; k < all.size(); ++k) {
    LkHadith& h = at(k);
    if (!wholeNumber(h.number)) continue;
    // The first row with a given whole number keeps it; the first and last rows of all lack a
    // neighbour on one side.
    if (seen.insert(h.number).second || k == 0 || k + 1 >= all.size()) continue;
    const std::vector<long> before = numbersOf(at(k - 1).number), after = numbersOf(at(k + 1).number);
    // Example: neighbours numbered 6072 and 6076, with 6073-6075 in no row, relabel this repeated
    // row "6073-6075".
    if (before.empty() || after.empty() || after.front() - before.back() < 2) continue;
    bool free = true;
    for (long n = before.back() + 1; n < after.front() && free; ++n) free = !have.count(n);
    if (!free) continue;
    const std::string label = rangeLabel(before.back() + 1, after.front() - 1);
    o << "  " << h.file << ':' << h.line << " the second row under " << h.number << " stands in the gap: " << label
      << '\n';
    h.number = label;
    // Adding the new numbers to `have` stops a later repeated row from claiming the same gap.
    for (long n : numbersOf(label)) have.insert(n);
  }

  // Reports the numbered edition has and the corpus lacks, after the report before them.
  long added = 0;
  for (long n = lo; n <= hi; ++n) {
    if (have.count(n)) continue;
    auto ref = referenceOf.find(n);
    if (ref == referenceOf.end()) continue;
    std::vector<std::size_t> withText;
    for (std::size_t t : ref->second)
      if (!collapseSpaces(reference[t].text).empty()) withText.push_back(t);
    // A number whose edition rows are all blank stays a gap here; for al-Bukhari it may still be
    // joined below.
    if (withText.empty()) continue;
    // The last row carrying a number below n, with the follow-ups after it.
    all = rows();
    std::optional<std::size_t> anchor;
    long anchorNumber = 0;
    // The anchor is the row carrying the highest number below n; the `>=` lets a later row with
    // that same number win.
    for (std::size_t k = 0; k < all.size(); ++k)
      for (long m : numbersOf(at(k).number))
        if (m < n && m >= anchorNumber) {
          anchorNumber = m;
          anchor = k;
        }
    if (!anchor) continue;
    std::size_t k = *anchor;
    // Unnumbered follow-up rows after the anchor in the same book stay with it, but the walk stops
    // before an introduction row.
    while (k + 1 < all.size() && all[k + 1].book == all[*anchor].book && numbersOf(at(k + 1).number).empty() &&
           !startsWith(at(k + 1).number, "مقدمة"))
      ++k;
    const At place = all[k];
    // Each added row takes the chapter heading of the row it follows.
    const std::string bab = books[place.book].hadiths[place.index].bab;
    std::vector<LkHadith> fresh;
    for (std::size_t t : withText) {
      LkHadith h;
      h.number = reference[t].number;
      auto [sanad, matn] = splitWholeText(reference[t].text);
      h.sanad = std::move(sanad);
      h.matn = std::move(matn);
      h.bab = bab;
      h.file = std::string("fawaz-hadith-api/ara-") + (bukhari ? "bukhari" : "muslim") + ".sqlite";
      // The line is the reference row's one-based position in the edition.
      h.line = t + 1;
      fresh.push_back(std::move(h));
    }
    auto& hs = books[place.book].hadiths;
    // All edition rows for n go in together, right after `place`, in edition order.
    hs.insert(hs.begin() + static_cast<long>(place.index) + 1, fresh.begin(), fresh.end());
    o << "  " << n << " added from the numbered edition after " << at(*anchor).number << ": "
      << utf16Prefix(normalizeArabic(reference[withText.front()].text), 60) << '\n';
    have.insert(n);
    ++added;
  }

  // al-Bukhari: a number the numbered edition gives no text of, between two rows that carry
  // the numbers on either side of it, is joined in the edition to the report after it (its
  // 396 is Fath al-Bari's 395 and 396, one corpus row): that row carries both.
  long joined = 0;
  if (bukhari) {
    all = rows();
    for (std::size_t k = 0; k + 1 < all.size(); ++k) {
      if (all[k].book != all[k + 1].book) continue;
      LkHadith& a = at(k);
      LkHadith& b = at(k + 1);
      // Rows just added from the edition are never relabelled.
      if (startsWith(b.file, "fawaz-hadith-api/")) continue;
      const std::vector<long> na = numbersOf(a.number), nb = numbersOf(b.number);
      // Example: a carries 394 and b carries 396; if the edition has no text under 395, b becomes
      // "395-396".
      if (na.empty() || nb.empty() || nb.front() - na.back() != 2) continue;
      const long gap = na.back() + 1;
      if (have.count(gap)) continue;
      bool textless = true;
      // A gap with no edition row at all also counts as textless.
      if (auto r = referenceOf.find(gap); r != referenceOf.end())
        for (std::size_t t : r->second) textless = textless && collapseSpaces(reference[t].text).empty();
      if (!textless) continue;
      const std::string label = rangeLabel(gap, nb.back());
      o << "  " << b.file << ':' << b.line << ' ' << b.number << " -> " << label
        << ": the edition has no text under " << gap << " and joins it to the report after it\n";
      // The next pass reads b's new label, so b's last number (396) becomes the next `na.back()`.
      b.number = label;
      have.insert(gap);
      ++joined;
    }
  }

  for (long n = lo; n <= hi; ++n)
    if (!have.count(n)) gaps.left.push_back(n);
  gaps.after = static_cast<long>(gaps.left.size());
  o << "  numbers " << lo << "-" << hi << " without a row: before " << gaps.before << ", after " << gaps.after
    << " (added from the numbered edition: " << added << ", joined to the report after them: " << joined
    << ")\n";
  o << "  still without a row (neither the corpus nor the numbered edition has its text):";
  for (long n : gaps.left) o << ' ' << n;
  o << '\n';
  return gaps;
}

}  // namespace nurvel::builder
