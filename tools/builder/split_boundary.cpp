#include "split_boundary.h"

#include <functional>
#include <set>
#include <vector>

#include "core/arabic_norm.h"
#include "sunan.h"
#include "text_util.h"

namespace nurvel::builder {
namespace {

// All words in their folded (normalizeArabic) form.
// Words after which a name goes on: "لأبي" | "بكر", "عبيد" | "الله".
const std::set<std::string> kCutNameEnds = {"لابي", "لابن", "لام", "وابي", "وابن", "بن", "ابن", "بنت", "ابي",
                                            "ابو", "ابا", "ام"};
const std::set<std::string> kBlessingEnds = {"عنه", "عنها", "عنهما", "عنهم"};
// Words that tie a narrator to what he tells.
const std::set<std::string> kLinks = {"قال", "قالت", "قالا", "يقول", "تقول", "يحدث", "يخبر", "ان", "انه", "انها"};
const std::set<std::string> kTransmission = {"حدثنا", "حدثني", "اخبرنا", "اخبرني", "انبانا", "سمعت", "وحدثنا",
                                             "وحدثني", "عن"};
// Words a man named after "أن" in a lead-in never is: the report's people, not its narrator.
const std::set<std::string> kNotNarrator = {"رجلا", "رجل", "امراه", "ناسا", "اعرابيا", "اعرابي", "النبي", "رسول",
                                            "نبي", "قوما", "غلاما", "جاريه", "اناسا", "اصحاب", "نفرا", "ناسا"};
// Words inside a name phrase that show it is the report instead.
const std::set<std::string> kNotInName = {"في", "من", "الي", "علي", "ما", "لا", "اذا", "قد", "لم", "كان", "كانت",
                                          "قال", "قالت", "صلي", "هذا", "ذلك", "يوم", "حين", "لما", "ثم"};
// The verbs a report opens with after its narrator's "قال" or "أنه".
const std::set<std::string> kReportVerbs = {"كان", "كانت", "جاء", "جاءت", "اتي", "اتت", "كتب", "خرج", "خرجت",
                                            "دخل", "دخلت", "قام", "قامت", "طلق", "صلي", "سال", "سالت", "رايت",
                                            "راي", "بعث", "نهي", "امر", "قدم", "قدمت", "اقبل", "توفي", "مات", "كنا", "كنت"};
// An apposition after a narrator's name ("عن أم سلمة، زوج النبي صلى الله عليه وسلم أن …").
const std::set<std::string> kApposition = {"زوج", "مولي", "صاحب", "خادم", "ابنه"};
constexpr std::size_t kMaxName = 7;
// What makes words after "أن" a man's name in a lead-in.
const std::set<std::string> kNameJoiners = {"بن", "ابن", "بنت", "ابا", "ابي", "ابو", "ام", "عبد"};
const std::set<std::string> kOneWordNames = {"عايشه", "حفصه", "ميمونه", "عمر", "عثمان", "عليا", "معاويه", "مروان"};

struct Words {
  std::vector<std::string> raw, fold;
};

Words wordsOf(const std::string& text) {
  Words w;
  w.raw = splitSpaces(text);
  for (const std::string& r : w.raw) w.fold.push_back(normalizeArabic(r));
  return w;
}

bool endsWithComma(const std::string& raw) { return endsWith(raw, "،") || endsWith(raw, ","); }

bool prophetAt(const Words& w, std::size_t i) {
  if (i >= w.fold.size()) return false;
  const std::string& f = w.fold[i];
  if (f == "النبي" || f == "للنبي") return true;
  return i + 1 < w.fold.size() && (f == "رسول" || f == "نبي") && w.fold[i + 1] == "الله";
}

// A narrator's name from `i`: up to a word that ends with a comma (taken) or up to a link or
// "عن" (not taken). The end, or 0 when what stands there is no name.
std::size_t nameEnd(const Words& w, std::size_t i) {
  if (i >= w.fold.size() || prophetAt(w, i) || kNotNarrator.count(w.fold[i])) return 0;
  for (std::size_t k = i; k < w.fold.size() && k - i < kMaxName; ++k) {
    const std::string& f = w.fold[k];
    if (kLinks.count(f) || f == "عن") return k > i ? k : 0;
    if (kNotInName.count(f) || kTransmission.count(f) || f.empty() || prophetAt(w, k)) return 0;
    // "بعض، أزواج النبي": the comma does not end an unnamed narrator.
    if (endsWithComma(w.raw[k]) && !(k == i && f == "بعض")) {
      std::size_t end = k + 1;
      if (prophetAt(w, end)) return 0;  // "وضوء، رسول الله": a construct, no name
      // "زوج النبي صلى الله عليه وسلم" after the name belongs to it.
      if (end < w.fold.size() && kApposition.count(w.fold[end]))
        for (std::size_t a = end; a < w.fold.size() && a - end < 9; ++a)
          if (kLinks.count(w.fold[a]) || w.fold[a] == "عن") return a;
      return end;
    }
  }
  return 0;
}

std::string joinRaw(const Words& w, std::size_t from, std::size_t to) { return joinWords(w.raw, from, to); }

// Moves the first `n` words of the matn to the end of the sanad.
void giveBack(std::string& sanad, std::string& matn, std::size_t n) {
  Words m = wordsOf(matn);
  sanad = collapseSpaces(sanad + ' ' + joinRaw(m, 0, n));
  matn = joinRaw(m, n, m.raw.size());
}

// A name or formula cut at the boundary.
bool mendCutName(std::string& sanad, std::string& matn) {
  Words s = wordsOf(sanad), m = wordsOf(matn);
  if (s.fold.empty() || m.fold.empty()) return false;
  const std::string& last = s.fold.back();
  const std::string& first = m.fold.front();
  const bool firstGoesOn = !kLinks.count(first) && !kTransmission.count(first) && !prophetAt(m, 0) && !first.empty();
  if ((last == "لابي" || last == "لابن" || last == "لام") && firstGoesOn) return giveBack(sanad, matn, 1), true;
  if ((last == "عبد" || last == "عبيد") && first == "الله" && !prophetAt(s, s.fold.size() - 1))
    return giveBack(sanad, matn, 1), true;
  if (last == "الله" && s.fold.size() >= 2 && s.fold[s.fold.size() - 2] == "رضي" && kBlessingEnds.count(first))
    return giveBack(sanad, matn, 1), true;
  // A nisba or laqab after the name it belongs to: "عن زينب" | "الثقفية، أن …", "لأبي بكر" |
  // "الصديق عن …".
  const bool chainGoesOn = m.fold.size() > 1 && (m.fold[1] == "عن" || kLinks.count(m.fold[1]));
  const bool nisba = endsWith(first, "ي") || endsWith(first, "يه");
  if (firstGoesOn && startsWith(first, "ال") && codePoints(first) >= 5 &&
      ((nisba && (endsWithComma(m.raw.front()) || chainGoesOn)) ||
       (chainGoesOn && !endsWithComma(s.raw.back()) && s.fold.size() >= 2 && kCutNameEnds.count(s.fold[s.fold.size() - 2]))) &&
      !kLinks.count(last) && !kTransmission.count(last) &&
      !endsWithComma(s.raw.back()) && !kCutNameEnds.count(last))
    return giveBack(sanad, matn, 1), true;
  return false;
}

// More chain at the start of the matn.
bool takeChainBack(std::string& sanad, std::string& matn) {
  Words m = wordsOf(matn);
  const std::size_t n = m.fold.size();
  if (n < 3) return false;
  std::size_t end = 0;
  if (m.fold[0] == "عن") {
    // "عن ابن شهاب، عن أنس بن مالك، أن رسول الله …"
    std::size_t i = 0;
    while (i < n && m.fold[i] == "عن") {
      std::size_t e = nameEnd(m, i + 1);
      // "عن رجل، من بني زريق عن أبي قتادة": an unnamed man of a named clan.
      if (e == 0 && i + 1 < n && m.fold[i + 1] == "رجل") {
        for (std::size_t k = i + 2; k < n && k < i + 8; ++k)
          if (m.fold[k] == "عن" || kLinks.count(m.fold[k])) {
            e = prophetAt(m, k + 1) ? 0 : k;
            break;
          } else if (prophetAt(m, k) || (kNotInName.count(m.fold[k]) && m.fold[k] != "من")) {
            break;
          }
      }
      // A name goes on to the next narrator or to its link, never straight into words.
      if (e == 0 || e >= n || !(m.fold[e] == "عن" || kLinks.count(m.fold[e]))) break;
      end = e;
      i = e;
    }
    if (end == 0 || end >= n) return false;
    if (m.fold[end] == "قال" || m.fold[end] == "قالت") ++end;
  } else if (m.fold[0] == "سمع" || m.fold[0] == "سمعت" || (m.fold[0] == "كان" && m.fold[1] == "سمع")) {
    // "… أنه" | "سمع أبا هريرة، يقول سمعت رسول الله …", "سمعت بعض، علمائنا يقول …"
    const std::size_t at = m.fold[0] == "كان" ? 2 : 1;
    std::size_t e = nameEnd(m, at);
    if (e == 0 || e >= n || !(m.fold[e] == "يقول" || m.fold[e] == "يحدث" || m.fold[e] == "قال")) return false;
    end = e + 1;
  } else if (m.fold[0] == "بن" || m.fold[0] == "بنت") {
    // "عن وائل" | "بن حجر، قال …": the rest of the name.
    std::size_t e = nameEnd(m, 1);
    if (e == 0 || e >= n || !(m.fold[e] == "عن" || kLinks.count(m.fold[e]))) return false;
    end = e;
    if (m.fold[end] == "قال" || m.fold[end] == "قالت") ++end;
  } else if (m.fold[0] == "حدثه" || m.fold[0] == "اخبره") {
    // "أن عمه،" | "حدثه وهو، من أصحاب النبي صلى الله عليه وسلم أن …"
    end = 1;
    if (m.fold[1] == "وهو")
      for (std::size_t k = 2; k < n && k < 10; ++k)
        if (m.fold[k] == "وسلم") {
          end = k + 1;
          break;
        }
    if (end >= n || !kLinks.count(m.fold[end])) return false;
  } else if ((kTransmission.count(m.fold[0]) || m.fold[0] == "عن") && (m.fold[1] == "رجل" || m.fold[1] == "رجلا")) {
    // "حدثني رجل من أصحاب النبي صلى الله عليه وسلم أن …": an unnamed companion.
    for (std::size_t k = 2; k < n && k < 12; ++k)
      if (m.fold[k] == "وسلم") {
        end = k + 1;
        break;
      }
    if (end == 0 || end >= n || !kLinks.count(m.fold[end])) return false;
  } else if ((m.fold[0] == "وكانت" || m.fold[0] == "وكان") && m.fold[1] == "له" && m.fold[2] == "صحبه") {
    end = 3;  // "وكانت له صحبة": the narrator's note on the companion
  } else {
    return false;
  }
  giveBack(sanad, matn, end);
  return true;
}

// A lead-in cut after "أن": the man named next is the chain's last ("عن نافع، أن" | "عبد الله
// بن عمر، كان …").
bool takeNamedLeadIn(std::string& sanad, std::string& matn) {
  Words s = wordsOf(sanad), m = wordsOf(matn);
  if (s.fold.empty() || s.fold.back() != "ان") return false;
  std::size_t e = nameEnd(m, 0);
  if (e == 0 || e >= m.fold.size() || !endsWithComma(m.raw[e - 1])) return false;
  if (startsWith(m.fold[e], "و")) return false;  // "أن عائشة،" | "وسعد بن أبي وقاص، كانا": two men, one report
  // A name: "عبد الله بن عمر،", "أبا هريرة،", or one of the companions named by one word; not
  // "أن تفسير، هذه الآية" or "أن جدته، مليكة".
  bool named = e == 1 && kOneWordNames.count(m.fold[0]);
  for (std::size_t k = 0; k < e && !named; ++k) named = kNameJoiners.count(m.fold[k]) > 0;
  if (!named) return false;
  giveBack(sanad, matn, e);
  return true;
}

// The report run into the sanad after its narrator's "قال" or "أنه".
bool giveReportBack(std::string& sanad, std::string& matn) {
  Words s = wordsOf(sanad);
  const std::size_t n = s.fold.size();
  for (std::size_t l = n; l-- > 1;) {
    const std::string& f = s.fold[l - 1];
    // Still chain after it ("أنه كان سمع والده، يقول").
    if (kTransmission.count(s.fold[l]) || f == "عن" || s.fold[l] == "سمع" || s.fold[l] == "يقول") return false;
    if ((f == "قال" || f == "قالت" || f == "انه" || f == "انها") && kReportVerbs.count(s.fold[l])) {
      matn = collapseSpaces(joinRaw(s, l, n) + ' ' + matn);
      sanad = joinRaw(s, 0, l);
      return true;
    }
  }
  return false;
}

bool hasFollowUpWords(const std::string& text) {
  for (const std::string& f : splitSpaces(normalizeArabic(text)))
    if (f == "مثله" || f == "نحوه" || f == "بمثله" || f == "بنحوه" || f == "الاسناد") return true;
  return false;
}

}  // namespace

SplitRepair mendChainBoundary(const std::string& sanadIn, const std::string& matnIn, bool leadIns) {
  SplitRepair out{false, collapseSpaces(sanadIn), collapseSpaces(matnIn)};
  // The whole report in the sanad: split it afresh, as a whole text is.
  if (out.matn.empty() && !out.sanad.empty() && !hasFollowUpWords(out.sanad)) {
    // Only where a chain is found: al-Tirmidhi's remarks "وقد رواه ابن المبارك عن يونس …"
    // are chains without a report and stay so.
    auto [s, m] = splitWholeText(out.sanad);
    if (!m.empty() && !s.empty()) {
      out.sanad = s;
      out.matn = m;
      out.changed = true;
    }
  }
  std::vector<std::function<bool(std::string&, std::string&)>> rules = {mendCutName, takeChainBack, giveReportBack};
  if (leadIns) rules.push_back(takeNamedLeadIn);
  bool fired = false;
  for (int round = 0; round < 8; ++round) {
    bool any = false;
    for (const auto& rule : rules)
      if (rule(out.sanad, out.matn)) {
        any = true;
        break;
      }
    fired = fired || any;
    if (!any) {
      if (!fired) break;
      // What a rule gave back may open the matn with a chain the general repair reads
      // ("… عبد الله بن محمد النفيلي،" | "حدثنا زهير …").
      SplitRepair again = repairSanadMatnSplit(out.sanad, out.matn);
      if (!again.changed) break;
      out.sanad = again.sanad;
      out.matn = again.matn;
    }
    out.changed = true;
  }
  return out;
}

}  // namespace nurvel::builder
