/*
 * Turns the English scholar names and verdicts of the source editions into Arabic. `scholarName`
 * maps a name to its Arabic form and a sort rank. `translateGrade` splits a verdict into Latin
 * words and runs of marks, renders each through fixed phrases and the `words()` table, joins the
 * result, and separately picks the verdict's class from the same tokens.
 */
#include "grades.h"

#include <map>
#include <vector>

#include "text_util.h"

namespace nurvel::builder {
namespace {

// The index in `kScholars` is the order the verdicts are listed in.
struct Scholar {
  const char* source;
  const char* arabic;
};
// Verdicts of the critics first, then those printed by the editors of an edition (which
// mostly repeat al-Albani's), then the Muwatta's only one.
constexpr Scholar kScholars[] = {
    {"Al-Albani", "الألباني"},
    {"Shuaib Al Arnaut", "شعيب الأرناؤوط"},
    {"Ahmad Muhammad Shakir", "أحمد شاكر"},
    {"Bashar Awad Maarouf", "بشار عواد معروف"},
    {"Zubair Ali Zai", "زبير علي زئي"},
    {"Muhammad Muhyi Al-Din Abdul Hamid", "محمد محيي الدين عبد الحميد"},
    {"Abu Ghuddah", "عبد الفتاح أبو غدة"},
    {"Muhammad Fouad Abd al-Baqi", "محمد فؤاد عبد الباقي"},
    {"Salim al-Hilali", "سليم الهلالي"},
};

// Built once on first call; keys are case-sensitive source words.
const std::map<std::string, std::string>& words() {
  static const std::map<std::string, std::string> w = {
      {"Sahih", "صحيح"},     {"Hasan", "حسن"},        {"Daif", "ضعيف"},       {"Mawdu", "موضوع"},
      {"Maudu", "موضوع"},    {"Munkar", "منكر"},      {"Shadh", "شاذ"},       {"Mauquf", "موقوف"},
      {"Muquf", "موقوف"},    {"Maqtu", "مقطوع"},      {"Mursal", "مرسل"},     {"Mutawatir", "متواتر"},
      {"Batil", "باطل"},     {"Malool", "معلول"},     {"Lighairihi", "لغيره"}, {"Matn", "المتن"},
      {"Bukhari", "البخاري"}, {"Muslim", "مسلم"},       {"Witness", "وله شاهد في"},
      {"After", "بعد"},      {"Gharib", "غريب"},      {"Through", "من طريق"},  {"Last", "الأخير"},
  };
  return w;
}

// ASCII letters only, so digits, brackets and Arabic text fall into mark tokens.
bool isWordChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

ScholarName scholarName(const std::string& sourceName) {
  const std::string name = collapseSpaces(sourceName);
  int order = 0;
  for (const Scholar& s : kScholars) {
    if (name == s.source) return {s.arabic, order, true};
    ++order;
  }
  // An unknown name gets `order` 9, the count of known scholars, so it sorts after every known
  // one.
  return {name, order, false};
}

GradeWords translateGrade(const std::string& sourceGrade) {
  // Split into words and the marks between them ("-", ",", "(", numbers, "،").
  std::vector<std::string> tokens;
  const std::string g = collapseSpaces(sourceGrade);
  for (std::size_t i = 0; i < g.size();) {
    if (g[i] == ' ') {
      ++i;
      continue;
    }
    std::size_t j = i;
    // A hyphen stays inside a word ("Li-ghairihi") unless a space follows it; a standalone "-"
    // becomes its own token.
    if (isWordChar(g[i])) {
      while (j < g.size() && (isWordChar(g[j]) || g[j] == '-') && !(g[j] == '-' && j + 1 < g.size() && g[j + 1] == ' ')) ++j;
    } else {
      while (j < g.size() && g[j] != ' ' && !isWordChar(g[j])) ++j;
    }
    tokens.push_back(g.substr(i, j - i));
    i = j;
  }

  GradeWords out;
  std::vector<std::string> ar;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const std::string& t = tokens[i];
    auto next = [&](std::size_t k) { return i + k < tokens.size() ? tokens[i + k] : std::string(); };
    if (t == "Isnaad" || t == "Sanad") {
      // "Isnaad Hasan" is "إسناده حسن"; "Daif Isnaad" is "ضعيف الإسناد".
      const bool leads = ar.empty() || ar.back() == "،" || ar.back() == "-";
      ar.push_back(leads ? (t == "Isnaad" ? "إسناده" : "سنده") : "الإسناد");
    } else if (t == "Very" && next(1) == "Daif") {
      ar.push_back("ضعيف جدا");
      ++i;
    } else if (t == "Sahih" && next(1) == "Hadith") {
      ar.push_back("حديث صحيح");
      ++i;
    } else if (t == "Agreed" && next(1) == "Upon") {
      ar.push_back("متفق عليه");
      ++i;
    } else if (t == "And" && i + 1 < tokens.size() && words().count(tokens[i + 1])) {
      ar.push_back("و" + words().at(tokens[i + 1]));
      ++i;
    } else if (t == "-") {
      ar.push_back("،");
    } else if (auto w = words().find(t); w != words().end()) {
      ar.push_back(w->second);
    } else if (!t.empty() && isWordChar(t[0])) {
      ar.push_back(t);
      out.complete = false;
    } else {
      std::string marks = t;
      // Arabic commas between numbers already; Latin ones become Arabic.
      for (char& c : marks)
        if (c == ',') c = ' ';
      if (t == ",") {
        ar.push_back("،");
        continue;
      }
      // "(1023)," splits into "(1023)" and an Arabic comma.
      if (!t.empty() && t.back() == ',') {
        marks = t.substr(0, t.size() - 1);
        ar.push_back(marks);
        ar.push_back("،");
        continue;
      }
      ar.push_back(t);
    }
  }
  std::string text;
  for (const std::string& w : ar) {
    // Arabic commas and tokens opening with ')' attach to the previous word without a space.
    if (w == "،" || (!w.empty() && w[0] == ')')) {
      text += w;
      continue;
    }
    if (!text.empty()) text += ' ';
    text += w;
  }
  out.arabic = text;

  // The class a filter sorts the verdict into: its leading word of judgement.
  out.gradeClass = "other";
  // Any "Mawdu", "Maudu" or "Batil" anywhere wins over every other word.
  for (const std::string& t : tokens)
    if (t == "Mawdu" || t == "Maudu" || t == "Batil") out.gradeClass = "mawdu";
  if (out.gradeClass == "other") {
    // Otherwise the first judgement word decides: "Hasan Sahih" gives sahih, "Very Daif" gives
    // daif, and words outside the list are skipped.
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      const std::string& t = tokens[i];
      if (t == "Sahih") {
        out.gradeClass = "sahih";
      } else if (t == "Hasan") {
        out.gradeClass = i + 1 < tokens.size() && tokens[i + 1] == "Sahih" ? "sahih" : "hasan";
      } else if (t == "Daif" || t == "Very" || t == "Munkar" || t == "Shadh" || t == "Malool") {
        out.gradeClass = "daif";
      } else {
        continue;
      }
      break;
    }
  }
  return out;
}

}  // namespace nurvel::builder
