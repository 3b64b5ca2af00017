#include "split_repair.h"

#include <set>
#include <string_view>
#include <vector>

#include "core/arabic_norm.h"
#include "text_util.h"

namespace nurvel::builder {
namespace {

// All folded (normalizeArabic) forms.
const std::set<std::string> kTransmission = {
    "حدثنا", "حدثني", "اخبرنا", "اخبرني", "انبانا", "انباني", "سمعت", "سمعنا", "وحدثنا", "وحدثني", "واخبرنا",
    "واخبرني", "حدثناه", "وحدثناه", "حدثنيه", "وحدثنيه", "اخبرناه", "واخبرناه", "وسمعت", "ثنا", "قرات"};
// Words that tie a narrator to what follows him.
const std::set<std::string> kLink = {"قال", "قالت", "قالا", "قالوا", "يقول", "تقول", "يقولان", "يحدث", "يحدثه",
                                     "يخبر", "حدثه", "اخبره", "اخبرهم", "انه", "انها", "انهم", "ان",
                                     "كلهم", "كلاهما", "جميعا"};
// Words that end a name.
const std::set<std::string> kNameEnd = {"عن", "ح", "رضي", "في", "من", "لما", "كان", "كنا", "اذا", "يوم", "حين",
                                        "بهذا", "بمثل", "مثل", "مثله", "بمثله", "نحوه", "بنحو", "بنحوه", "بمعني",
                                        "فذكر", "وذكر", "ما", "هذا", "هذه", "منه", "له", "لي", "علي", "الي"};
// Openings of a name that are no name at all ("حدثني بعض أصحابنا", "سمعت منه").
const std::set<std::string> kNotAName = {"بعض", "غير", "ناس", "رجل", "رجلا", "صاحب", "من", "ما", "منه", "هذا",
                                         "انه", "ان", "عمن", "الثقه", "شيخ"};
const std::set<std::string> kFollowUp = {"بهذا", "بمثل", "بمثله", "نحوه", "بنحو", "بنحوه", "مثله", "بمعني", "باسناد"};
constexpr std::size_t kMaxNameWords = 10;
// Words that open a report rather than go on with a name.
const std::set<std::string> kNotNameContinuation = {"كانت", "قالت", "قال", "انا", "نحن", "بينما", "بينا", "فقال",
                                                    "رايت", "سالت", "دخلت", "خرج", "جاء", "اتي", "نهي", "امر"};
// Words a name never ends on.
const std::set<std::string> kNameJoiners = {"بن", "ابن", "بنت", "ابي", "ابو", "ابا", "ام", "عبد"};

bool isProphetAt(const std::vector<std::string>& t, std::size_t i) {
  if (i >= t.size()) return false;
  if (t[i] == "النبي" || t[i] == "للنبي") return true;
  return i + 1 < t.size() && (t[i] == "رسول" || t[i] == "نبي") && t[i + 1] == "الله";
}

const std::set<std::string> kFollowUpWords = {"بهذا", "الاسناد", "الاسنادين", "باسناده", "مثله", "نحوه",
                                              "بمثله", "بنحوه", "سواء", "بمثل", "بنحو", "بمعني", "مثل", "نحو",
                                              "معني", "الحديث", "باسناد", "باسنادهم"};
constexpr std::size_t kMaxFollowUpName = 5;

// The end of "بهذا الإسناد نحو حديث فلان" starting at `i`.
std::size_t followUpEnd(const std::vector<std::string>& t, std::size_t i) {
  while (i < t.size()) {
    const std::string& w = t[i];
    const bool joined = w.rfind("و", 0) == 0 && kFollowUpWords.count(w.substr(std::string("و").size()));
    if (w == "باسناد" || w == "حديث" || w == "وحديث") {
      // "بإسناد الليث", "نحو حديث ابن علية": the man whose chain or wording is meant.
      std::size_t k = i + 1;
      while (k < t.size() && k - i <= kMaxFollowUpName && !kLink.count(t[k]) && t[k].rfind("و", 0) != 0 &&
             !kFollowUpWords.count(t[k]) && t[k] != "غير")
        ++k;
      i = k;
    } else if (kFollowUpWords.count(w) || joined) {
      ++i;
    } else if (w == "حديثه" || w == "حديثهم" || w == "حديثهما" || w == "ومعني" || w == "وحديثه") {
      ++i;
    } else {
      break;
    }
  }
  return i;
}

// Where the chain at the start of the matn ends, in folded tokens; 0 when the matn opens
// with the report. `inName`: the sanad ended on a transmission word, so the matn opens
// with the narrator's name.
std::size_t chainEnd(const std::vector<std::string>& t, bool inName, bool nameJustEnded) {
  std::size_t i = 0, end = 0;
  const std::size_t n = t.size();
  while (i < n) {
    bool opener = inName || kTransmission.count(t[i]) || t[i] == "ح" || (t[i] == "عن" && (end > 0 || nameJustEnded));
    if (!opener) {
      // "بهذا الإسناد مثله": a follow-up chain; what it adds after that ("وزاد …") is matn.
      if (end > 0 && kFollowUp.count(t[i])) return followUpEnd(t, i);
      break;
    }
    std::size_t j = inName ? i : i + 1;
    const bool nameOwed = inName;  // the sanad ended on "عن": this name is the chain's
    inName = false;
    if (t[i] == "قرات" && j < t.size() && t[j] == "علي") ++j;  // "قرأت على مالك"
    if (t[i] == "ح") {  // a switch to the next chain: "ح وحدثنا …"
      if (j < n && kTransmission.count(t[j])) {
        i = j;
        continue;
      }
      break;
    }
    if (j >= n || isProphetAt(t, j) || kNotAName.count(t[j])) break;
    std::size_t k = j;
    // "علي" ends a name as the word على, but is the name itself after "عن" or a transmission
    // word and after "بن" ("عمرو بن علي").
    auto endsName = [&](std::size_t k) {
      if (t[k] == "علي" && (k == j || kNameJoiners.count(t[k - 1]))) return false;
      return kNameEnd.count(t[k]) > 0;
    };
    while (k < n && k - j < kMaxNameWords && !endsName(k) && !kLink.count(t[k]) && !kTransmission.count(t[k]) &&
           !kFollowUp.count(t[k]))
      ++k;
    if (k == j || k - j >= kMaxNameWords) break;
    if (k + 2 < n && t[k] == "رضي" && t[k + 1] == "الله") k += 3;  // رضي الله عنه/عنها/عنهما
    std::size_t linked = k;
    while (linked < n && kLink.count(t[linked]) && !isProphetAt(t, linked + 1)) ++linked;
    bool continues = linked < n && (kTransmission.count(t[linked]) || t[linked] == "ح" ||
                                    (t[linked] == "عن" && !isProphetAt(t, linked + 1)) || kFollowUp.count(t[linked]));
    if (linked == k && !continues) {
      // A name followed by the report itself is no chain, unless the sanad stopped on "عن"
      // before it: then the name ends the sanad ("… عن" | "أبي أيوب، أن رسول الله …").
      if (nameOwed) end = k;
      break;
    }
    end = linked;
    i = linked;
  }
  return end;
}

struct Word {
  std::size_t begin, end;  // byte offsets in the text
};

}  // namespace

SplitRepair repairSanadMatnSplit(const std::string& sanadIn, const std::string& matnIn) {
  // A cut inside a name ("… أتينا العرباض بن" | "سارية وهو …"): the rest of the name goes
  // back first, a word at a time while the sanad still ends on a word that needs one more.
  std::string sanad = sanadIn, matn = matnIn;
  bool mended = false;
  for (int guard = 0; guard < 4; ++guard) {
    std::vector<std::string> st = splitSpaces(normalizeArabic(sanad));
    if (st.empty() || !kNameJoiners.count(st.back())) break;
    std::size_t p = 0;
    while (p < matn.size() && matn[p] == ' ') ++p;
    std::size_t q = matn.find(' ', p);
    if (p >= matn.size()) break;
    if (q == std::string::npos) q = matn.size();
    // "حدثني أبي" | "قال …" is the narrator's father, not a cut name: only a word that can
    // continue a name moves.
    std::vector<std::string> next = splitSpaces(normalizeArabic(std::string_view(matn).substr(p, q - p)));
    if (next.empty() || kLink.count(next[0]) || kTransmission.count(next[0]) || kNameEnd.count(next[0]) ||
        kNotNameContinuation.count(next[0]))
      break;
    sanad = collapseSpaces(sanad + ' ' + matn.substr(p, q - p));
    matn = collapseSpaces(std::string_view(matn).substr(q));
    mended = true;
  }
  SplitRepair out{mended, sanad, matn};
  std::vector<Word> words;
  std::vector<std::string> tokens;
  std::vector<std::size_t> tokenWord;
  for (std::size_t p = 0; p < matn.size();) {
    while (p < matn.size() && (matn[p] == ' ' || matn[p] == '\n' || matn[p] == '\t' || matn[p] == '\r')) ++p;
    if (p >= matn.size()) break;
    std::size_t q = p;
    while (q < matn.size() && !(matn[q] == ' ' || matn[q] == '\n' || matn[q] == '\t' || matn[q] == '\r')) ++q;
    words.push_back({p, q});
    for (std::string& tok : splitSpaces(normalizeArabic(std::string_view(matn).substr(p, q - p)))) {
      tokens.push_back(std::move(tok));
      tokenWord.push_back(words.size() - 1);
    }
    p = q;
  }
  std::vector<std::string> sanadTokens = splitSpaces(normalizeArabic(sanad));
  bool inName = !sanadTokens.empty() && (sanadTokens.back() == "عن" || kTransmission.count(sanadTokens.back()));
  std::size_t end = chainEnd(tokens, inName, mended);
  if (end == 0) return out;
  std::size_t cut = end >= tokens.size() ? matn.size() : words[tokenWord[end]].begin;
  if (cut == 0) return out;
  std::string moved = collapseSpaces(std::string_view(matn).substr(0, cut));
  out.sanad = collapseSpaces(sanad.empty() ? moved : sanad + ' ' + moved);
  std::size_t rest = cut;
  while (rest < matn.size() && (matn[rest] == ' ' || matn[rest] == '\n' || matn[rest] == '\t' || matn[rest] == '\r')) ++rest;
  out.matn = matn.substr(rest);
  out.changed = true;
  return out;
}

}  // namespace nurvel::builder
