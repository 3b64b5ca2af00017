/*
 * Parses the tab-separated verdict table into phrase lists by kind, rejecting with the file label
 * and line number any row that is malformed or could never match; verdictWords parses the
 * compiled-in table once, on first use, and hands out the same result afterwards.
 */
#include "verdict_words.h"

#include <algorithm>
#include <set>
#include <stdexcept>

#include "core/arabic_norm.h"
#include "text_util.h"

// Generated from data/taqrib_verdicts.tsv at configure time (see CMakeLists.txt).
extern const char* const kTaqribVerdictsTsv;

namespace nurvel::builder {
namespace {

const std::set<std::string> kTiers = {"sahabi", "thiqah", "saduq", "weak", "unknown"};

}  // namespace

VerdictWords parseVerdictWords(const std::string& text, const std::string& label) {
  VerdictWords out;
  std::set<std::pair<std::string, std::string>> seen;
  std::size_t lineNo = 0, pos = 0;
  while (pos < text.size()) {
    std::size_t nl = text.find('\n', pos);
    if (nl == std::string::npos) nl = text.size();
    std::string line = text.substr(pos, nl - pos);
    pos = nl + 1;
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Blank lines and lines opening with # are skipped but still counted, so error line numbers
    // match the file.
    if (line.empty() || line[0] == '#') continue;
    auto fail = [&](const std::string& why) {
      throw std::runtime_error(label + ":" + std::to_string(lineNo) + ": " + why + ": " + line);
    };
    std::vector<std::string> cols;
    // Splits on every tab and keeps empty columns: a trailing tab yields an empty last column, so
    // a row "grade<tab>phrase<tab>" fails as needing a tier.
    for (std::size_t s = 0;;) {
      std::size_t t = line.find('\t', s);
      cols.push_back(line.substr(s, t == std::string::npos ? std::string::npos : t - s));
      if (t == std::string::npos) break;
      s = t + 1;
    }
    if (cols.size() < 2 || cols.size() > 3) fail("expected: kind, phrase and perhaps a tier, split by tabs");
    const std::string& kind = cols[0];
    const std::string& phrase = cols[1];
    const std::string tier = cols.size() == 3 ? cols[2] : std::string();
    if (phrase.empty() || normalizeArabic(phrase) != phrase || collapseSpaces(phrase) != phrase)
      fail("phrase not in folded form with single spaces, it could never match");
    static const std::set<std::string> kKinds = {"grade", "opener", "tier", "then", "companion", "cdesc", "keep",
                                                 "notdeath", "namelink"};
    if (!kKinds.count(kind)) fail("unknown kind");
    // Repeats are keyed by kind and phrase together, so one phrase may appear under two kinds.
    if (!seen.insert({kind, phrase}).second) fail("repeated row");
    const bool wantsTier = kind == "grade" || kind == "tier" || kind == "then";
    // Exactly the grade, tier and then kinds carry a tier; the others must leave the third column
    // out.
    if (wantsTier != !tier.empty()) fail(wantsTier ? "this kind needs a tier" : "this kind takes no tier");
    if (!tier.empty() && !kTiers.count(tier)) fail("unknown tier");
    VerdictPhrase p{splitSpaces(phrase), tier};
    if (kind == "grade") out.grades.push_back(std::move(p));
    else if (kind == "opener") out.openers.push_back(std::move(p));
    else if (kind == "tier") out.tiers.push_back(std::move(p));
    else if (kind == "then") out.thenOverrides.push_back(std::move(p));
    else if (kind == "companion") out.companionMarks.push_back(std::move(p));
    else if (kind == "cdesc") out.companionOpeners.push_back(std::move(p));
    else if (kind == "keep") out.keeps.push_back(std::move(p));
    else if (kind == "notdeath" || kind == "namelink") {
      // These kinds keep the phrase as one string, not as split words.
      if (p.words.size() != 1) fail("this kind is one word");
      (kind == "notdeath" ? out.notDeath : out.nameLinks).push_back(phrase);
    } else {
      fail("unknown kind");
    }
  }
  // A table with no grade phrases is rejected only after all its rows have passed.
  if (out.grades.empty()) throw std::runtime_error(label + ": no grade phrases");
  return out;
}

const VerdictWords& verdictWords() {
  // If parsing throws, the static stays uninitialised and the next call parses again.
  static const VerdictWords k = parseVerdictWords(kTaqribVerdictsTsv, "taqrib_verdicts.tsv");
  return k;
}

}  // namespace nurvel::builder
