#include "printed_sweep.h"

#include <algorithm>
#include <map>
#include <optional>
#include <cstdio>
#include <set>

#include "core/arabic_norm.h"
#include "standard_numbers.h"
#include "sunan.h"
#include "text_align.h"
#include "text_util.h"

namespace nurvel::builder {
namespace {

// A row carries a printed report when this much of the shorter text is shared (the printed
// text of al-Tirmidhi runs on with his remarks, a follow-up row holds only part of its
// report). Below it the row holds another report.
constexpr double kHolds = 0.3;
// A row is moved to another number only on a match this strong.
constexpr double kStrong = 0.5;
// ... and only when it carries it clearly better (by this much) than its own number's text
// and than the rows labelled with that number carry it.
constexpr double kMargin = 0.2;
// How far from its own label a row's text is looked for among the printed numbers.
constexpr long kReach = 8;

bool plainNumber(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<long> baseNumber(const std::string& label) {
  long n = 0;
  std::size_t i = 0;
  for (; i < label.size() && label[i] >= '0' && label[i] <= '9'; ++i) n = n * 10 + (label[i] - '0');
  if (i == 0 || i > 9) return std::nullopt;
  return n;
}

struct At {
  std::size_t book, index;
};

std::vector<At> flatten(const std::vector<BookInput>& books) {
  std::vector<At> out;
  for (std::size_t b = 0; b < books.size(); ++b)
    for (std::size_t i = 0; i < books[b].hadiths.size(); ++i) out.push_back({b, i});
  return out;
}

AlignText textOf(const HadithInput& h) { return makeAlignText(normalizeArabic(h.sanad + ' ' + h.matn)); }

std::string opening(const std::string& text) {
  return std::string(utf16Prefix(normalizeArabic(text), 70));
}

long withoutBab(const std::vector<BookInput>& books) {
  long n = 0;
  for (const BookInput& b : books)
    for (const HadithInput& h : b.hadiths)
      if (!h.bab || h.bab->empty()) ++n;
  return n;
}

// A row with no chain whose whole text is a bab heading ("باب من أمن رجلا على دمه فقتله")
// is a heading an edition filed as a report; it holds no report and its number belongs to
// the report after it.
long dropHeadingRows(std::vector<BookInput>& books, std::ostream& o) {
  long dropped = 0;
  for (BookInput& b : books)
    for (auto it = b.hadiths.begin(); it != b.hadiths.end();) {
      // The heading may stand in either part, the other empty.
      const bool oneSided = collapseSpaces(it->sanad).empty() || collapseSpaces(it->matn).empty();
      const std::string folded = normalizeArabic(it->sanad + ' ' + it->matn);
      const std::vector<std::string> words = splitSpaces(folded);
      if (oneSided && !words.empty() && words.front() == "باب" && words.size() <= 16) {
        o << "  a bab heading filed as report " << it->number << " left out: «" << folded << "»\n";
        it = b.hadiths.erase(it);
        ++dropped;
      } else {
        ++it;
      }
    }
  return dropped;
}

// The printed report split as our rows are: al-Tirmidhi's export marks where the matn
// begins; elsewhere the opening chain is read.
std::pair<std::string, std::string> printedSanadMatn(const PrintedReport& r) {
  if (r.matnParagraph > 0) {
    std::string sanad, matn;
    for (std::size_t i = 0; i < r.paragraphs.size(); ++i) {
      std::string& into = static_cast<int>(i) < r.matnParagraph ? sanad : matn;
      into += (into.empty() ? "" : " ") + r.paragraphs[i];
    }
    return {sanad, matn};
  }
  return splitWholeText(r.text());
}

const std::set<std::string> kOpeners = {"حدثنا", "حدثني", "اخبرنا", "اخبرني", "انبانا"};

// The compiler's own teacher, dropped from the start of our sanad ("يزيد بن هارون، أنبأنا …"
// where the printed text reads "حدثنا أبو بكر بن أبي شيبة قال: حدثنا يزيد بن هارون …"): the
// printed words before the first man we have, when they end on a transmission word. Empty
// when nothing is missing.
std::string droppedOpening(const std::string& sanad, const PrintedReport& printed) {
  const std::vector<std::string> ours = splitSpaces(normalizeArabic(sanad));
  if (ours.size() < 4) return {};
  const std::size_t start = kOpeners.count(ours[0]) ? 1 : 0;
  std::vector<std::string> tokens;
  std::vector<std::size_t> wordOf;
  const std::vector<std::string> words = splitSpaces(printed.paragraphs.empty() ? "" : printed.paragraphs.front());
  for (std::size_t w = 0; w < words.size() && tokens.size() < 24; ++w)
    for (std::string& t : splitSpaces(normalizeArabic(words[w]))) {
      tokens.push_back(std::move(t));
      wordOf.push_back(w);
    }
  if (tokens.size() < 6 || !kOpeners.count(tokens[0])) return {};
  if (std::equal(ours.begin(), ours.begin() + 4, tokens.begin())) return {};
  for (std::size_t k = 2; k + 3 <= tokens.size() && k < 16; ++k)
    if (kOpeners.count(tokens[k - 1]) && std::equal(ours.begin() + start, ours.begin() + start + 3, tokens.begin() + k)) {
      // The printed words before our first man, his transmission word left to ours when we
      // have one.
      return joinWords(words, 0, wordOf[k - 1] + (start ? 0 : 1));
    }
  return {};
}

class Sweep {
 public:
  Sweep(std::vector<BookInput>& books, const PrintedEdition& ed, const std::string& name)
      : books_(books), ed_(ed), name_(name) {
    printedTexts_.reserve(ed.reports.size());
    for (std::size_t p = 0; p < ed.reports.size(); ++p) {
      printedTexts_.push_back(makeAlignText(normalizeArabic(ed.reports[p].text())));
      auto& candidates = printedOf_[ed.reports[p].number];
      if (!candidates.empty()) repeated_.push_back(ed.reports[p].number);
      candidates.push_back(p);
    }
  }

  void numbers(PrintedSweepCounts& c, std::ostream& o) {
    load();
    c.printedNumbers = static_cast<long>(printedOf_.size());
    c.agreeBefore = agreement();
    dropHeadingRows(books_, o);
    load();
    if (!repeated_.empty()) {
      o << "  numbers the printed edition gives twice (a row holds the number when it carries either text):";
      for (const std::string& n : repeated_) o << ' ' << n;
      o << '\n';
    }
    relabel(c, o);
    addMissing(c, o);
    load();
    c.agreeAfter = agreement();
    o << "  printed numbers whose row disagrees after the sweep:\n";
    long left = 0;
    for (const auto& [n, ps] : printedOf_) {
      const std::size_t p = ps.front();
      auto h = holder_.find(n);
      if (h == holder_.end()) {
        o << "    " << n << ": no row (" << opening(ed_.reports[p].text()) << ")\n";
        ++left;
      } else if (!holds(h->second, n)) {
        const HadithInput& row = at(h->second);
        const double s = score(h->second, n);
        o << "    " << n << " (score " << static_cast<int>(s * 100) << "%): "
          << (row.matn.empty() ? "ours is a chain alone" : "ours") << " «" << opening(row.sanad + ' ' + row.matn)
          << "» printed «" << opening(ed_.reports[p].text()) << "»\n";
        ++left;
      }
    }
    o << "    (" << left << ")\n";
  }

  void babs(bool byNumber, std::ostream& o) {
    load();
    Alignment al = alignTexts(texts_, printedTexts_);
    std::vector<long> printed(rows_.size(), -1);
    long byNum = 0, byText = 0, byNeighbour = 0;
    for (std::size_t k = 0; k < rows_.size(); ++k) {
      const std::string& label = at(k).number;
      if (byNumber && plainNumber(label) && holds(k, label)) {
        printed[k] = static_cast<long>(bestPrinted(k, label));
        ++byNum;
      } else if (al.target[k] >= 0 && al.score[k] >= kHolds) {
        printed[k] = al.target[k];
        ++byText;
      }
    }
    // A row that matched nothing (a follow-up chain, a report the printed text words
    // otherwise) stands in the bab of the row before it in its book, or of the row after.
    for (int pass = 0; pass < 2; ++pass)
      for (std::size_t j = 0; j < rows_.size(); ++j) {
        const std::size_t k = pass == 0 ? j : rows_.size() - 1 - j;
        if (printed[k] >= 0) continue;
        const long nb = pass == 0 ? static_cast<long>(k) - 1 : static_cast<long>(k) + 1;
        if (nb < 0 || nb >= static_cast<long>(rows_.size()) || rows_[nb].book != rows_[k].book || printed[nb] < 0)
          continue;
        printed[k] = printed[nb];
        ++byNeighbour;
      }
    // The heading of each printed bab: the corpus' own (vocalised) where it gives one, else the
    // printed words.
    std::map<int, std::map<std::string, long>> corpusHeadings;
    for (std::size_t k = 0; k < rows_.size(); ++k)
      if (printed[k] >= 0 && at(k).bab && !at(k).bab->empty())
        ++corpusHeadings[ed_.reports[static_cast<std::size_t>(printed[k])].babSeq][*at(k).bab];
    // The compiler's teacher our sanad lacks comes back from the printed text.
    long restored = 0;
    o << "  sanads that open again with the compiler's teacher, from the printed text:\n";
    for (std::size_t k = 0; k < rows_.size(); ++k) {
      if (printed[k] < 0 || at(k).sanad.empty()) continue;
      const std::string opening = droppedOpening(at(k).sanad, ed_.reports[static_cast<std::size_t>(printed[k])]);
      if (opening.empty()) continue;
      HadithInput& h = at(k);
      o << "    " << h.number << ": the sanad opens again with «" << opening << "»\n";
      h.sanad = collapseSpaces(opening + ' ' + h.sanad);
      ++restored;
    }
    long filled = 0, unplaced = 0;
    for (std::size_t k = 0; k < rows_.size(); ++k) {
      HadithInput& h = at(k);
      if (h.bab && !h.bab->empty()) continue;
      if (printed[k] < 0) {
        ++unplaced;
        continue;
      }
      const PrintedReport& r = ed_.reports[static_cast<std::size_t>(printed[k])];
      std::string heading = r.bab;
      if (auto g = corpusHeadings.find(r.babSeq); g != corpusHeadings.end())
        heading = std::max_element(g->second.begin(), g->second.end(), [](const auto& a, const auto& b) {
                    return a.second < b.second;
                  })->first;
      if (heading.empty()) continue;
      h.bab = heading;
      ++filled;
    }
    o << "  rows placed in the printed edition: by their number " << byNum << ", by text " << byText
      << ", by a neighbour " << byNeighbour << "; babs filled " << filled << ", rows placed nowhere " << unplaced
      << "; sanads given back their first narrator " << restored << '\n';
  }

 private:
  HadithInput& at(std::size_t k) { return books_[rows_[k].book].hadiths[rows_[k].index]; }

  void load() {
    rows_ = flatten(books_);
    texts_.clear();
    texts_.reserve(rows_.size());
    for (std::size_t k = 0; k < rows_.size(); ++k) texts_.push_back(textOf(at(k)));
    holder_.clear();
    rowsOf_.clear();
    for (std::size_t k = 0; k < rows_.size(); ++k)
      if (plainNumber(at(k).number)) {
        holder_.emplace(at(k).number, k);  // what a lookup of the number finds
        rowsOf_[at(k).number].push_back(k);
      }
  }

  // The printed report of `number` that row k carries best (the printed edition gives a few
  // numbers twice).
  std::size_t bestPrinted(std::size_t k, const std::string& number) const {
    const std::vector<std::size_t>& ps = printedOf_.at(number);
    std::size_t best = ps.front();
    double bestScore = -1;
    for (std::size_t p : ps)
      if (double s = alignScore(texts_[k], printedTexts_[p]); s > bestScore) {
        bestScore = s;
        best = p;
      }
    return best;
  }

  double score(std::size_t k, const std::string& number) const {
    auto p = printedOf_.find(number);
    return p == printedOf_.end() ? 0.0 : alignScore(texts_[k], printedTexts_[bestPrinted(k, number)]);
  }

  bool holds(std::size_t k, const std::string& number) const { return score(k, number) >= kHolds; }

  // How well the best of the rows labelled `number` carries its text.
  double holderScore(const std::string& number) const {
    double best = 0;
    if (auto r = rowsOf_.find(number); r != rowsOf_.end())
      for (std::size_t k : r->second) best = std::max(best, score(k, number));
    return best;
  }

  long agreement() const {
    long n = 0;
    for (const auto& [number, p] : printedOf_) {
      auto h = holder_.find(number);
      if (h != holder_.end() && holds(h->second, number)) ++n;
    }
    return n;
  }

  void relabel(PrintedSweepCounts& c, std::ostream& o) {
    // A row moves to a nearby printed number when it carries that number's text clearly
    // better than its own number's and better than the rows labelled with that number do.
    std::map<std::string, std::pair<std::size_t, double>> best;  // number -> (row, score)
    for (std::size_t k = 0; k < rows_.size(); ++k) {
      const std::string& label = at(k).number;
      auto base = baseNumber(label);
      if (!base) continue;
      const double own = plainNumber(label) ? score(k, label) : 0.0;
      std::optional<std::pair<std::string, double>> mine;
      for (long n = std::max(1L, *base - kReach); n <= *base + kReach; ++n) {
        const std::string ns = std::to_string(n);
        // "2743.2" is the numbered edition's own part of 2743 (the printed number holds all
        // its parts): never a claim on 2743 itself.
        if (ns == label || !printedOf_.count(ns) || (n == *base && label.find('.') != std::string::npos)) continue;
        const double s = score(k, ns);
        if (s < kStrong || s < own + kMargin || s < holderScore(ns) + kMargin || (mine && mine->second >= s)) continue;
        mine = std::make_pair(ns, s);
      }
      if (!mine) continue;
      auto& b = best[mine->first];
      if (b.second < mine->second) b = {k, mine->second};
    }
    std::map<std::size_t, std::string> newLabel;
    for (const auto& [n, rs] : best) newLabel[rs.first] = n;
    std::set<std::size_t> orphans;
    for (const auto& [n, rs] : best)
      if (auto r = rowsOf_.find(n); r != rowsOf_.end())
        for (std::size_t h : r->second)
          if (h != rs.first && !newLabel.count(h)) orphans.insert(h);
    // Two rows under one number: the first is what a lookup finds, so it must carry the
    // report; one before the carrier that carries it weakly and clearly worse is a follow-up. (Short
    // pieces the printed number also holds, "وبهذا الإسناد …", may score above the report
    // itself: only a row that fails the test moves.)
    for (const auto& [n, ks] : rowsOf_) {
      if (ks.size() < 2 || best.count(n)) continue;
      std::size_t top = ks.front();
      for (std::size_t k : ks)
        if (score(k, n) > score(top, n)) top = k;
      for (std::size_t k : ks) {
        if (k == top) break;
        if (!newLabel.count(k) && score(k, n) < kStrong && score(k, n) + kMargin <= score(top, n)) orphans.insert(k);
      }
    }
    o << "  numbers moved to the row that carries their printed text:\n";
    for (std::size_t k = 0; k < rows_.size(); ++k) {
      HadithInput& h = at(k);
      std::string to;
      if (auto nl = newLabel.find(k); nl != newLabel.end())
        to = nl->second;
      else if (orphans.count(k) && k > 0)
        to = followUpNumber(at(k - 1).number);
      else
        continue;
      o << "    " << h.number << " -> " << to << ": «" << opening(h.sanad + ' ' + h.matn) << "»\n";
      h.number = to;
      ++c.relabelled;
    }
    // The rows keep their reading order: a row's place is its source's, and a chain "بإسناده"
    // is read from the row before it there (Abu Dawud 751 after 748, as the corpus has it).
  }

  void addMissing(PrintedSweepCounts& c, std::ostream& o) {
    load();
    // Anchor: the row after which a missing number goes (-1: before the first row).
    struct Addition {
      std::size_t printed;
      bool ownKitab;
    };
    std::map<long, std::vector<Addition>> after;
    o << "  printed numbers no row carried, added from the printed text:\n";
    for (std::size_t p = 0; p < ed_.reports.size(); ++p) {
      const PrintedReport& r = ed_.reports[p];
      if (printedOf_.at(r.number).front() != p || holder_.count(r.number)) continue;
      auto n = baseNumber(r.number);
      if (!n) continue;
      // The text may stand under a nearby number that rightly holds its own (the printed
      // edition repeats a report): then nothing is missing.
      std::optional<std::string> carrier;
      for (long m = std::max(1L, *n - kReach); m <= *n + kReach && !carrier; ++m)
        if (auto h = holder_.find(std::to_string(m));
            h != holder_.end() && alignScore(texts_[h->second], printedTexts_[p]) >= kStrong)
          carrier = std::to_string(m);
      if (carrier) {
        o << "    " << r.number << ": not added, its text stands under " << *carrier << '\n';
        continue;
      }
      long anchor = -1;
      std::optional<long> anchorNumber;
      for (long m = *n - 1; m >= 1 && m >= *n - 200; --m)
        if (auto h = holder_.find(std::to_string(m)); h != holder_.end()) {
          anchor = static_cast<long>(h->second);
          anchorNumber = m;
          break;
        }
      // Past the anchor's own follow-ups ("N تابع", "N.2").
      while (anchor >= 0 && anchor + 1 < static_cast<long>(rows_.size()) &&
             !plainNumber(at(static_cast<std::size_t>(anchor + 1)).number) &&
             baseNumber(at(static_cast<std::size_t>(anchor + 1)).number) == anchorNumber)
        ++anchor;
      // Its own kitab when the printed reports around it belong to other kitabs than its own.
      auto kitabOf = [&](std::optional<long> m) -> int {
        if (!m) return -2;
        auto q = printedOf_.find(std::to_string(*m));
        return q == printedOf_.end() ? -2 : ed_.reports[q->second.front()].kitab;
      };
      std::optional<long> nextHeld;
      for (long m = *n + 1; m <= *n + 200; ++m)
        if (holder_.count(std::to_string(m))) {
          nextHeld = m;
          break;
        }
      const bool ownKitab = r.kitab >= 0 && kitabOf(anchorNumber) != r.kitab && kitabOf(nextHeld) != r.kitab;
      after[anchor].push_back({p, ownKitab});
      o << "    " << r.number << (ownKitab ? " (in its own kitab " + ed_.kitabs[static_cast<std::size_t>(r.kitab)] + ")" : "")
        << ": «" << opening(r.text()) << "»\n";
      ++c.added;
    }
    if (after.empty()) return;
    std::vector<BookInput> out;
    int shift = 0;
    auto emit = [&](long anchor) {
      auto a = after.find(anchor);
      if (a == after.end()) return;
      int openKitab = -1;
      for (const Addition& add : a->second) {
        const PrintedReport& r = ed_.reports[add.printed];
        if (add.ownKitab && r.kitab != openKitab) {
          BookInput b;
          b.bookNumber = out.empty() ? 1 : out.back().bookNumber + 1;
          b.titleAr = ed_.kitabs[static_cast<std::size_t>(r.kitab)];
          out.push_back(std::move(b));
          openKitab = r.kitab;
          ++shift;
        } else if (!add.ownKitab && openKitab >= 0) {
          openKitab = -1;  // back in the book the anchor stands in: not expected, kept where it falls
        }
        HadithInput h;
        h.number = r.number;
        auto [sanad, matn] = printedSanadMatn(r);
        h.sanad = std::move(sanad);
        h.matn = std::move(matn);
        if (!r.bab.empty()) h.bab = r.bab;
        h.file = name_ + " printed edition";
        h.line = r.line;
        out.back().hadiths.push_back(std::move(h));
      }
    };
    std::size_t k = 0;
    for (BookInput& b : books_) {
      BookInput nb;
      nb.bookNumber = b.bookNumber + shift;
      nb.titleAr = b.titleAr;
      out.push_back(std::move(nb));
      const std::size_t bookIndex = out.size() - 1;
      if (k == 0) emit(-1);
      for (HadithInput& h : b.hadiths) {
        out[bookIndex].hadiths.push_back(std::move(h));
        emit(static_cast<long>(k));
        ++k;
      }
      (void)bookIndex;
    }
    books_ = std::move(out);
  }

  std::vector<BookInput>& books_;
  const PrintedEdition& ed_;
  std::string name_;
  std::vector<AlignText> printedTexts_;
  std::map<std::string, std::vector<std::size_t>> printedOf_;
  std::vector<std::string> repeated_;
  std::vector<At> rows_;
  std::vector<AlignText> texts_;
  std::map<std::string, std::size_t> holder_;
  std::map<std::string, std::vector<std::size_t>> rowsOf_;
};

}  // namespace

PrintedSweepCounts applyPrintedEdition(std::vector<BookInput>& books, const PrintedEdition& edition,
                                       const std::string& name, const PrintedSweepOptions& options,
                                       BuildReport& report) {
  PrintedSweepCounts c;
  auto& o = report.section(name + " printed edition");
  c.withoutBabBefore = withoutBab(books);
  if (!options.numbers) dropHeadingRows(books, o);
  Sweep sweep(books, edition, name);
  if (options.numbers) sweep.numbers(c, o);
  sweep.babs(options.numbers, o);
  c.withoutBabAfter = withoutBab(books);
  for (const BookInput& b : books) c.rows += static_cast<long>(b.hadiths.size());
  auto pct = [](long part, long whole) { return whole ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0.0; };
  char line[256];
  std::snprintf(line, sizeof line, "  rows without a bab: before %ld (%.1f%%), after %ld (%.1f%%) of %ld\n",
                c.withoutBabBefore, pct(c.withoutBabBefore, c.rows - c.added), c.withoutBabAfter,
                pct(c.withoutBabAfter, c.rows), c.rows);
  o << line;
  if (options.numbers) {
    std::snprintf(line, sizeof line,
                  "  printed numbers whose row carries their text: before %ld (%.2f%%), after %ld (%.2f%%) of %ld;"
                  " numbers moved %ld, reports added %ld\n",
                  c.agreeBefore, pct(c.agreeBefore, c.printedNumbers), c.agreeAfter, pct(c.agreeAfter, c.printedNumbers),
                  c.printedNumbers, c.relabelled, c.added);
    o << line;
  }
  return c;
}

}  // namespace nurvel::builder
