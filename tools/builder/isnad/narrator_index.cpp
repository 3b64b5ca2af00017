#include "isnad/narrator_index.h"

#include <algorithm>
#include <set>

#include "core/arabic_norm.h"
#include "vocabulary.h"

namespace nurvel::isnad {
namespace {

bool isKunyaWord(const std::string& t) { return t == "ابو" || t == "ابي" || t == "ابا" || t == "ام"; }
bool isSonWord(const std::string& t) { return t == "بن" || t == "ابن" || t == "بنت"; }
bool hasArticle(const std::string& t) { return t.size() > 4 && t.compare(0, 4, "ال") == 0; }

// Remarks after which the entry no longer names this man.
bool endsName(const std::string& t) {
  return t == "ويقال" || t == "يقال" || t == "وقيل" || t == "قيل" || t == "هو" || t == "صوابه" || t == "او" ||
         t == "وهو" || t == "اخو" || t == "اخي" || t == "والد" || t == "صاحب" || t == "زوج" || t == "نزيل" ||
         t == "وليس" || t == "غير" || t == "جد" ||
         // "ختن أبي عوانة", "ربيب ...", "وراق ...": another man's kin or clerk.
         t == "ختن" || t == "صهر" || t == "ربيب" || t == "وراق" || t == "كاتب" || t == "مستملي" || t == "غلام" ||
         t == "اخت" || t == "اخته" || t == "امراه" || t == "زوجه" ||
         // "أمه زينب بنت علي", "خال الحسن": his mother's or kin's name, not his own line (read
         // as his, "بنت" made 'Umar b. 'Abd al-'Aziz a woman).
         t == "امه" || t == "وامه" || t == "امها" || t == "وامها" || t == "ابوه" || t == "خال" || t == "خاله" ||
         // "إبراهيم عن ابن الهاد": whom an otherwise unknown man reports from.
         t == "عن";
}

// Reads one unit at i: "عبد X", "ابو X", "ابو عبد X" or a word; returns its length.
size_t unitAt(const std::vector<std::string>& t, size_t i, std::string* out) {
  if (i >= t.size()) return 0;
  if (t[i] == "عبد" && i + 1 < t.size() && t[i + 1] != "بن" && t[i + 1] != "ابن") {
    *out = "عبد " + t[i + 1];
    return 2;
  }
  // "عبيد الله", "عطاء الله": one name, not a name and a nisba.
  if (i + 1 < t.size() && t[i + 1] == "الله" && t[i] != "ابو" && t[i] != "بن") {
    *out = t[i] + " الله";
    return 2;
  }
  if (isKunyaWord(t[i]) && i + 1 < t.size()) {
    std::string head = t[i] == "ام" ? "ام" : "ابو";
    if (t[i + 1] == "عبد" && i + 2 < t.size()) {
      *out = head + " عبد " + t[i + 2];
      return 3;
    }
    *out = head + " " + t[i + 1];
    return 2;
  }
  *out = t[i];
  return 1;
}

// "علي بن حسين" and "علي بن الحسين" name one father: the chains drop and add the article.
bool sameUnit(const std::string& a, const std::string& b) {
  if (a == b) return true;
  if (a.size() + 4 == b.size() && hasArticle(b)) return b.compare(4, std::string::npos, a) == 0;
  if (b.size() + 4 == a.size() && hasArticle(a)) return a.compare(4, std::string::npos, b) == 0;
  return false;
}

std::vector<std::string>::const_iterator findUnit(std::vector<std::string>::const_iterator from,
                                                  std::vector<std::string>::const_iterator to, const std::string& u) {
  for (auto it = from; it != to; ++it)
    if (sameUnit(*it, u)) return it;
  return to;
}

// "أبو العميس" and "أبو عميس" are one kunya: the chains drop and add the article.
std::string kunyaKey(const std::string& k) {
  size_t sp = k.rfind(' ');
  if (sp == std::string::npos || !hasArticle(k.substr(sp + 1))) return k;
  return k.substr(0, sp + 1) + k.substr(sp + 5);
}

bool hasKunya(const NameParts& f, const std::string& k) {
  std::string key = kunyaKey(k);
  for (const auto& x : f.kunyas)
    if (x == k || kunyaKey(x) == key) return true;
  return false;
}

}  // namespace

NameParts splitName(const std::vector<std::string>& t) {
  NameParts p;
  size_t i = 0;
  bool first = true;
  while (i < t.size()) {
    const std::string& w = t[i];
    if (endsName(w)) break;
    std::string u;
    if (isSonWord(w)) {
      size_t n = unitAt(t, i + 1, &u);
      if (!n) break;
      if (w == "بنت") p.daughter = true;
      p.ancestors.push_back(u);
      i += 1 + n;
      first = false;
      continue;
    }
    if (w == "المعروف" || w == "ويعرف" || w == "يعرف") {
      ++i;
      continue;
    }
    if (w == "بابن" && i + 1 < t.size()) {
      // "المعروف بابن الشاعر": he is named after this forebear too, last in the line.
      size_t n = unitAt(t, i + 1, &u);
      if (!n) break;
      p.ancestors.push_back(u);
      i += 1 + n;
      first = false;
      continue;
    }
    if (w == "مولي" || w == "مولاهم" || w == "مولاه") {
      // "مولى ابن عباس" names the patron, not an ancestor.
      ++i;
      if (w == "مولي") {
        size_t n = unitAt(t, i, &u);
        i += n;
        while (i < t.size() && isSonWord(t[i]) && unitAt(t, i + 1, &u)) i += 1 + unitAt(t, i + 1, &u);
      }
      first = false;
      continue;
    }
    size_t n = unitAt(t, i, &u);
    if (isKunyaWord(w) && n >= 2) {
      p.kunyas.push_back(u);
    } else if (first) {
      p.ism = u;
      if (hasArticle(u)) p.nisbas.push_back(u);  // "الليث", "الاعمش" are names and laqabs at once
    } else if (p.ism.empty() && p.ancestors.empty() && p.nisbas.empty() && p.kunyas.size() == 1 && !hasArticle(w) &&
               w != "حليف" && w != "اسمه" && w != "عن" && w != "رجل" && w != "شيخ" && w != "والد" && w != "مشهور") {
      // "أبو حفص عمر بن أبي سلمة": the name after the kunya that leads.
      p.ism = u;
    } else if (hasArticle(w)) {
      p.nisbas.push_back(w);
    }
    i += n;
    first = false;
  }
  return p;
}

void NarratorIndex::add(NarratorEntry e) {
  byId_[e.id] = static_cast<int>(entries_.size());
  entries_.push_back(std::move(e));
}

void NarratorIndex::addForm(std::int64_t id, const std::vector<std::string>& tokens) {
  auto it = byId_.find(id);
  if (it == byId_.end() || tokens.empty()) return;
  NameParts p = splitName(tokens);
  if (p.ism.empty() && p.ancestors.empty() && p.kunyas.empty() && p.nisbas.empty()) return;
  entries_[it->second].forms.push_back(std::move(p));
  if (fullTokens_.size() <= static_cast<size_t>(it->second)) fullTokens_.resize(entries_.size());
  auto& ft = fullTokens_[it->second];
  if (ft.empty()) ft = tokens;
}

void NarratorIndex::finish() {
  fullTokens_.resize(entries_.size());
  // A laqab the entry gives on its own ("يعرف بالرشك", "الأحول") goes with the man's name
  // too: the chains say "يزيد الرشك", "عاصم الأحول".
  for (NarratorEntry& e : entries_) {
    std::vector<std::string> laqabs;
    for (const NameParts& f : e.forms)
      if (f.nisbas.size() == 1 && (f.ism.empty() || f.ism == f.nisbas.front()) && f.ancestors.empty() && f.kunyas.empty())
        laqabs.push_back(f.nisbas[0]);
    for (NameParts& f : e.forms)
      if (!f.ism.empty())
        for (const std::string& l : laqabs)
          if (l != f.ism && std::find(f.nisbas.begin(), f.nisbas.end(), l) == f.nisbas.end()) f.nisbas.push_back(l);
  }
  for (int i = 0; i < size(); ++i) {
    std::unordered_set<std::string> seen;
    auto put = [&](auto& map, const std::string& key) {
      if (key.empty() || !seen.insert(&map == &ism_ ? "i" + key : &map == &kunya_ ? "k" + key : &map == &ancestor_ ? "a" + key : "n" + key).second) return;
      map[key].push_back(i);
    };
    for (const NameParts& f : entries_[i].forms) {
      put(ism_, f.ism);
      for (auto& k : f.kunyas) put(kunya_, kunyaKey(k));
      for (auto& a : f.ancestors) {
        put(ancestor_, a);
      }
      for (auto& n : f.nisbas) put(nisba_, n);
      for (auto* s : {&f.ism}) for (auto& w : splitNormalizedTokens(*s)) words_.insert(w);
      for (auto& k : f.kunyas) for (auto& w : splitNormalizedTokens(k)) words_.insert(w);
      for (auto& a : f.ancestors) for (auto& w : splitNormalizedTokens(a)) words_.insert(w);
      for (auto& n : f.nisbas) words_.insert(n);
    }
  }
  for (const char* w : {"ابو", "ابي", "ابا", "ام", "عبد", "بن", "ابن", "بنت"}) words_.insert(w);
}

int NarratorIndex::indexOf(std::int64_t id) const {
  auto it = byId_.find(id);
  return it == byId_.end() ? -1 : it->second;
}

std::vector<int> NarratorIndex::byPrefix(const std::string& folded) const {
  std::vector<std::string> want = splitNormalizedTokens(folded);
  std::vector<int> out;
  for (int i = 0; i < size(); ++i) {
    const auto& ft = fullTokens_[i];
    if (ft.size() >= want.size() && std::equal(want.begin(), want.end(), ft.begin())) out.push_back(i);
  }
  return out;
}

// How well a form fits the mention; -1 when it cannot be the same man. The name the mention
// leads with must match exactly; its ancestors must appear in order (the father first when it
// leads with a name); a nisba or kunya the form lacks only lowers the score, because the lists
// do not give every nisba the chains use.
int NarratorIndex::score(const NameParts& m, const NameParts& f) const {
  int s = 0;
  size_t from = 0;
  size_t pos = 0;
  if (!m.ism.empty()) {
    if (m.ism == f.ism) {
      s += 10;
      if (!m.ancestors.empty()) {
        // The father first; a chain may also name a man after his grandfather ("يحيى بن
        // بكير" for يحيى بن عبد الله بن بكير), which fits less well.
        auto it = findUnit(f.ancestors.begin(), f.ancestors.end(), m.ancestors[0]);
        if (it == f.ancestors.end()) return -1;
        // A family named after a forebear's kunya ("عثمان بن أبي شيبة", "ابن أبي ذئب") is
        // named so at any distance; other forebears only up to the great-grandfather.
        bool familyKunya = m.ancestors[0].rfind("ابو ", 0) == 0;
        if (it - f.ancestors.begin() > 2 && !familyKunya) return -1;
        from = 1;
        pos = static_cast<size_t>(it - f.ancestors.begin()) + 1;
        s += it == f.ancestors.begin() ? 4 : it - f.ancestors.begin() <= 2 ? 2 : 1;
      }
    } else if (hasArticle(m.ism) && std::find(f.nisbas.begin(), f.nisbas.end(), m.ism) != f.nisbas.end()) {
      s += 6;  // "الزهري", "الأعمش" said alone
    } else if (hasKunya(f, m.ism)) {
      s += 8;
    } else {
      return -1;
    }
  }
  // Remaining ancestors in order, anywhere after the ones already matched.
  for (size_t k = from; k < m.ancestors.size(); ++k) {
    const std::string& a = m.ancestors[k];
    size_t start = (m.ism.empty() && k == 0) ? 0 : pos;
    auto it = findUnit(f.ancestors.begin() + std::min(start, f.ancestors.size()), f.ancestors.end(), a);
    if (it == f.ancestors.end()) {
      // "أبو بكر بن أبي شيبة": the lists may give the kunya of the grandfather as a kunya.
      if (a.rfind("ابو ", 0) == 0 && hasKunya(f, a)) continue;
      // A chain may carry the line further back than the entry does.
      if (k >= 2) {
        s -= 1;
        continue;
      }
      return -1;
    }
    // "ابن شهاب" names a man by any forebear (al-Zuhri by his great-great-grandfather), so a
    // father who matches is no better a fit than a remote ancestor: the chain decides.
    s += 3;
    pos = static_cast<size_t>(it - f.ancestors.begin()) + 1;
  }
  for (const auto& k : m.kunyas) {
    if (hasKunya(f, k)) s += 4;
    else if (m.ism.empty() && &k == &m.kunyas.front()) return -1;  // the kunya is what the mention leads with
    else s -= 1;
  }
  for (const auto& n : m.nisbas) {
    if (n == m.ism) continue;
    if (std::find(f.nisbas.begin(), f.nisbas.end(), n) != f.nisbas.end() || f.ism == n) s += 2;
    else s -= 1;
  }
  if (m.daughter != f.daughter && !m.ancestors.empty()) return -1;
  return s;
}

std::vector<int> NarratorIndex::match(const std::vector<std::string>& tokens,
                                     const std::function<bool(int)>& allowed, int* bestScore) const {
  if (bestScore) *bestScore = -1;
  NameParts m = splitName(tokens);
  std::vector<int> pool;
  auto take = [&](const std::unordered_map<std::string, std::vector<int>>& map, const std::string& key) {
    auto it = map.find(key);
    if (it != map.end()) pool.insert(pool.end(), it->second.begin(), it->second.end());
  };
  if (!m.ism.empty()) {
    take(ism_, m.ism);
    // "ليث" and "الليث" are the same name; the chains drop and add the article freely.
    if (hasArticle(m.ism)) {
      take(nisba_, m.ism);
      take(ism_, m.ism.substr(4));
    } else if (m.ism.find(' ') == std::string::npos) {
      take(ism_, "ال" + m.ism);
    }
  } else if (!m.kunyas.empty()) {
    take(kunya_, kunyaKey(m.kunyas.front()));
  } else if (!m.ancestors.empty()) {
    const std::string& a = m.ancestors.front();
    take(ancestor_, a);
    if (a.find(' ') == std::string::npos) take(ancestor_, hasArticle(a) ? a.substr(4) : "ال" + a);
  } else {
    return {};
  }
  std::sort(pool.begin(), pool.end());
  pool.erase(std::unique(pool.begin(), pool.end()), pool.end());
  NameParts alt = m;
  if (!m.ism.empty()) alt.ism = hasArticle(m.ism) ? m.ism.substr(4) : "ال" + m.ism;
  std::vector<std::pair<int, int>> scored;
  int best = -1;
  for (int i : pool) {
    if (!allowed(i)) continue;
    int s = -1;
    for (const NameParts& f : entries_[i].forms) s = std::max({s, score(m, f), m.ism.empty() ? -1 : score(alt, f) - 1});
    if (s < 0) continue;
    scored.push_back({i, s});
    best = std::max(best, s);
  }
  std::vector<int> out;
  for (auto [i, s] : scored)
    if (s == best) out.push_back(i);
  if (bestScore) *bestScore = best;
  return out;
}

// A compound name ("والد عبد الواحد", "والد أبي المليح") keeps both words.
std::string fatherNamedIn(const std::string& name) {
  std::vector<std::string> t = splitNormalizedTokens(normalizeArabic(name));
  for (size_t i = 0; i + 1 < t.size(); ++i)
    if (t[i] == "والد") {
      bool compound = (t[i + 1] == "عبد" || t[i + 1] == "ابي" || t[i + 1] == "ابو") && i + 2 < t.size();
      return compound ? t[i + 1] + " " + t[i + 2] : t[i + 1];
    }
  return "";
}

// Ibn Hajar's closing section heads each unnamed narrator by the man who reports from him:
// "عبد الرحمن بن أبي بكرة الثقفي عن أمه اسمها هولة" is about the mother, not about 'Abd
// al-Rahman, who has his own entry.
bool headsAnUnnamedNarrator(const std::string& name) {
  const auto& unnamed = builder::vocab::unnamedRelatives();
  // Only where the "عن" follows the name itself, not a remark about his reports ("ورجح
  // الخطيب أن روايته عن أبيه").
  const auto& remark = builder::vocab::reportRemarks();
  std::vector<std::string> t = splitNormalizedTokens(normalizeArabic(name));
  for (size_t i = 1; i + 1 < t.size(); ++i) {
    if (remark.count(t[i])) return false;
    if (t[i] == "عن") return unnamed.count(t[i + 1]) > 0;
  }
  return false;
}

}  // namespace nurvel::isnad
