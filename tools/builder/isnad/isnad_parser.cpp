#include "isnad/isnad_parser.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <unordered_set>

#include "core/arabic_norm.h"
#include "vocabulary.h"

namespace nurvel::isnad {
namespace {

constexpr std::string_view kTatweel = "\u0640";

bool isOnlyTatweel(std::string_view s) {
  if (s.empty()) return false;
  while (s.size() >= kTatweel.size() && s.substr(0, kTatweel.size()) == kTatweel) s.remove_prefix(kTatweel.size());
  return s.empty();
}

// Punctuation that separates the parts of a sanad. Quotes and marks such as U+200F are not
// separators: the sources put them around the matn, never between two narrators.
bool endsWithSeparator(std::string_view s) {
  static const std::array<std::string_view, 8> seps = {"\u060C", ",", ".", ";", "\u061B", ":", "\u061F", "?"};
  for (auto sep : seps)
    if (s.size() >= sep.size() && s.substr(s.size() - sep.size()) == sep) return true;
  return false;
}
bool startsWithSeparator(std::string_view s) {
  static const std::array<std::string_view, 6> seps = {"\u060C", ",", ".", ";", "\u061B", ":"};
  for (auto sep : seps)
    if (s.substr(0, sep.size()) == sep) return true;
  return false;
}

// Transmission words, folded. The value is the label kind: 5 heard, 4 told/informed,
// 3 "from", 2 "that", 1 "said". Higher kinds name the mode of transmission more precisely.
const std::unordered_map<std::string, int>& verbRanks() {
  static const std::unordered_map<std::string, int> m = [] {
    std::unordered_map<std::string, int> r;
    for (const char* w : {"سمعت", "سمعنا", "سمع", "سمعه", "سمعا", "سمعته", "سمعتها", "سمعاه", "سمعوا"}) r[w] = 5;
    for (const char* w : {"حدثنا", "حدثني", "حدثناه", "حدثنيه", "حدثه", "حدثهم", "حدثهما", "حدثتني", "حدثتنا",
                          "حدثته", "حدثتهم", "حدث", "يحدث", "تحدث", "يحدثه", "حدثوني", "حدثونا", "ثنا", "حدثك",
                          "اخبرنا", "اخبرني", "اخبرناه", "اخبرنيه", "اخبره", "اخبرهم", "اخبرتني", "اخبرتنا",
                          "اخبرته", "يخبر", "اخبر", "اخبروني", "اخبرك", "انبانا", "انباني", "انباه", "انبانيه",
                          "انباهم", "نبانا", "حدثكم", "اخبركم", "انباكم", "حدثاهم", "حدثاه", "اخبراه", "اخبراهم", "حدثاني",
                          "اخبراني"})
      r[w] = 4;
    r["عن"] = 3;
    for (const char* w : {"ان", "انه", "انها", "انهما", "انهم"}) r[w] = 2;
    for (const char* w : {"قال", "قالا", "قالوا", "قالت", "يقول", "تقول", "يقولان", "يقولون", "يذكر", "ذكر", "ذكره"})
      r[w] = 1;
    return r;
  }();
  return m;
}

bool isFirstPersonVerb(const std::string& w) {
  return builder::vocab::firstPersonVerbs().contains(w);
}

// Words between the names that carry no narrator ("جميعا عن", "قالا حدثنا").
bool isJoinWord(const std::string& w) {
  return builder::vocab::joinWords().contains(w);
}

// A chain that ends with one of these continues another chain (of this hadith or the one
// before it) from the last narrator named.
bool isFollowUpWord(const std::string& w) {
  return builder::vocab::followUpWords().contains(w);
}

// Words that stand for a narrator without naming him.
bool isUnnamedWord(const std::string& w) {
  return builder::vocab::unnamedWords().contains(w);
}

// The honorifics and formulas that interrupt a sanad; removed before parsing.
const std::vector<std::vector<std::string>>& formulas() {
  static const std::vector<std::vector<std::string>> f = [] {
    std::vector<std::vector<std::string>> r;
    for (const char* p : {"رضي الله عنه", "رضي الله عنها", "رضي الله عنهما", "رضي الله عنهم", "رضي الله عنهن",
                          "صلي الله عليه وسلم", "صلي الله عليه واله وسلم", "عليه السلام", "عليهما السلام",
                          "عليه الصلاه والسلام", "رحمه الله", "رحمهما الله", "رحمهم الله", "تعالي", "عز وجل",
                          "ام المومنين", "زوج النبي", "رضي الله تعالي عنه"})
      r.push_back(splitNormalizedTokens(p));
    std::sort(r.begin(), r.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
    return r;
  }();
  return f;
}

struct Parser {
  std::vector<Token> toks;
  size_t sanadEnd = 0;  // tokens from here on come from the matn
  const NameLexicon& isName;

  ParsedSanad out;
  Chain* cur = nullptr;
  // Connectors seen since the last mention.
  std::string via;
  int viaRank = 0;
  bool qalaOnly = false;     // only "قال" since the last mention
  bool anyConnector = false;
  bool sibling = false;      // "وعن": the next name is a joint teacher of the same student
  bool gatherNext = false;   // "كلهم عن": the next name is where the earlier chains meet
  bool closed = false;       // the current chain has ended (Prophet named, or plain text reached)
  bool lastWasQalaIntro = false;  // the last mention was introduced by a bare "قال"

  Parser(std::vector<Token> t, size_t end, const NameLexicon& n) : toks(std::move(t)), sanadEnd(end), isName(n) {}

  bool word(size_t i) const { return i < toks.size() && toks[i].kind == Token::Word; }
  const std::string& w(size_t i) const { return toks[i].norm; }

  void newChain() {
    out.chains.emplace_back();
    cur = &out.chains.back();
    resetConnectors();
    closed = false;
    lastWasQalaIntro = false;
    gatherNext = false;
  }
  void resetConnectors() {
    via.clear();
    viaRank = 0;
    qalaOnly = false;
    anyConnector = false;
    sibling = false;
  }
  Mention* lastMention() {
    if (!cur || cur->levels.empty()) return nullptr;
    return &cur->levels.back().back();
  }

  static std::pair<char, std::string> splitConj(const std::string& s) {
    // "و" and "ف" are one byte pair each in UTF-8.
    static const std::string wa = "و", fa = "ف";
    if (s.size() > wa.size() + 2 && s.compare(0, wa.size(), wa) == 0) return {'w', s.substr(wa.size())};
    if (s.size() > fa.size() + 2 && s.compare(0, fa.size(), fa) == 0) return {'f', s.substr(fa.size())};
    return {0, s};
  }

  bool isVerb(const std::string& s) const { return verbRanks().count(s) > 0; }
  bool isProphetAt(size_t i, size_t* len) const {
    if (!word(i)) return false;
    const std::string& a = w(i);
    if (a == "النبي" || a == "والنبي") { *len = 1; return true; }
    if ((a == "رسول" || a == "نبي") && word(i + 1) && w(i + 1) == "الله") { *len = 2; return true; }
    return false;
  }

  // The unit that starts at i: "عبد X", "أبو X", "أبو عبد X", "أم X" or one word.
  size_t unitLen(size_t i) const {
    if (!word(i)) return 0;
    const std::string& a = w(i);
    // "عبد بن حميد": 'Abd is a name of its own.
    if (a == "عبد" && word(i + 1) && w(i + 1) != "بن" && w(i + 1) != "ابن" && !isVerb(w(i + 1)) &&
        !isVerb(splitConj(w(i + 1)).second))
      return 2;
    if ((a == "ابو" || a == "ابي" || a == "ابا" || a == "ام") && word(i + 1)) {
      if (w(i + 1) == "عبد" && word(i + 2)) return 3;
      return 2;
    }
    return 1;
  }
  bool plainNameWord(const std::string& s) const {
    return !s.empty() && !isVerb(s) && !isJoinWord(s) && !isFollowUpWord(s) && s != "ح" && s != "يعني" &&
           s != "هو" && s != "وهو" && isName(s);
  }
  bool unitIsName(size_t i, size_t len) const {
    if (len == 0) return false;
    return plainNameWord(w(i + len - 1));
  }
  void appendUnit(Mention& m, size_t i, size_t len, std::string& label) const {
    for (size_t k = i; k < i + len; ++k) {
      std::string t = w(k);
      if (t == "ابي" || t == "ابا") t = "ابو";
      m.tokens.push_back(t);
      if (!label.empty()) label += ' ';
      label += toks[k].orig;
    }
  }

  // Parses a name starting at i (the conjunction, if any, already dropped from toks[i]).
  // Returns the index after it, or i when no name starts here.
  size_t parseName(size_t i, Mention& m) {
    std::string label;
    size_t j = i;
    const std::string& a = w(i);
    // Relations first: "أبيه", "أبي" standing alone, "جده".
    // "أبي" alone is "my father"; the sources sometimes put a comma inside a kunya ("أبي،
    // المنهال"), so look past it for the name.
    size_t nx = i + 1;
    while (nx < toks.size() && toks[nx].kind == Token::Comma) ++nx;
    bool kunyaFollows = word(nx) && isName(w(nx)) && !isVerb(w(nx));
    if ((a == "ابي" || a == "ابا") && kunyaFollows && nx != i + 1) toks.erase(toks.begin() + i + 1, toks.begin() + nx);
    if (a == "ابيه" || a == "ابوه" || ((a == "ابي" || a == "ابا") && !kunyaFollows)) {
      m.relation = Relation::Father;
      m.label = toks[i].orig;
      return i + 1;
    }
    if (a == "جده" || a == "جدي") {
      m.relation = Relation::Grandfather;
      m.label = toks[i].orig;
      return i + 1;
    }
    if (isUnnamedWord(a)) {
      // "رجل من أهل الشام", "عمه": keep a short label, take up to the next connector.
      m.relation = Relation::Unnamed;
      label = toks[i].orig;
      j = i + 1;
      while (word(j) && j < i + 5 && !isVerb(w(j)) && !isVerb(splitConj(w(j)).second) && w(j) != "ح") {
        label += ' ' + toks[j].orig;
        ++j;
      }
      m.label = label;
      return j;
    }
    size_t len;
    if (a == "بن" || a == "ابن" || a == "بنت") {
      size_t ul = unitLen(i + 1);
      if (!unitIsName(i + 1, ul)) return i;
      m.tokens.push_back(a == "بنت" ? "بنت" : "بن");
      label = toks[i].orig;
      appendUnit(m, i + 1, ul, label);
      j = i + 1 + ul;
    } else {
      len = unitLen(i);
      if (!unitIsName(i, len)) return i;
      if (len == 1 && w(i) == "ابن") return i;
      appendUnit(m, i, len, label);
      j = i + len;
    }
    // The rest of the name: ancestors, nisbas, a kunya in apposition, "مولى فلان".
    while (word(j)) {
      const std::string& t = w(j);
      // Inside a name "ابنة" is "بنت" ("حبابة ابنة عجلان"), never "his son".
      if (t == "بن" || t == "ابن" || t == "بنت" || t == "ابنه") {
        size_t ul = unitLen(j + 1);
        if (ul == 0 || !plainNameWord(w(j + ul))) break;
        m.tokens.push_back(t == "بنت" || t == "ابنه" ? "بنت" : "بن");
        label += ' ' + toks[j].orig;
        appendUnit(m, j + 1, ul, label);
        j += 1 + ul;
        continue;
      }
      if (t == "مولي" || t == "مولاه" || t == "مولاهم") {
        // Clientage describes the man but is not part of how the lists name him.
        size_t k = j + 1;
        size_t ul = unitLen(k);
        if (t == "مولي" && ul && plainNameWord(w(k + ul - 1))) {
          k += ul;
          while (word(k) && (w(k) == "بن" || w(k) == "ابن") && unitLen(k + 1)) k += 1 + unitLen(k + 1);
        }
        for (size_t q = j; q < k; ++q) label += ' ' + toks[q].orig;
        j = k;
        continue;
      }
      if (t == "صاحب" && word(j + 1)) {
        // "هشام صاحب الدستوائي": the seller of Dastuwa cloth is his nisba; "صاحب رسول الله"
        // and the like describe the man without naming him.
        const std::string& n = w(j + 1);
        label += ' ' + toks[j].orig + ' ' + toks[j + 1].orig;
        if (n.size() > 4 && n.compare(0, 4, "ال") == 0 && n != "النبي" && plainNameWord(n)) {
          m.tokens.push_back(n);
          j += 2;
          continue;
        }
        size_t ul = unitLen(j + 1);
        for (size_t q = j + 2; q < j + 1 + ul; ++q) label += ' ' + toks[q].orig;
        j += 1 + std::max<size_t>(ul, 1);
        continue;
      }
      if (t.size() > 4 && t.compare(0, 4, "ال") == 0 && t != "النبي" && plainNameWord(t)) {
        m.tokens.push_back(t);
        label += ' ' + toks[j].orig;
        ++j;
        continue;
      }
      if ((t == "ابو" || t == "ابي" || t == "ابا") && word(j + 1)) {
        size_t ul = unitLen(j);
        if (plainNameWord(w(j + ul - 1))) {
          appendUnit(m, j, ul, label);
          j += ul;
          continue;
        }
      }
      break;
    }
    m.label = label;
    return j;
  }

  // A word naming how the chain goes on ("حدثنا", "سمعت", "عن"; not a bare "قال") at token i,
  // commas, "أيضا" ("وقال يحيى أيضا أخبرنا هشيم") and "أو" ("قال سالم أو عن أبي الهيثم")
  // skipped.
  bool transmissionAt(size_t i) const {
    while (i < toks.size() && (toks[i].kind == Token::Comma || (word(i) && (w(i) == "ايضا" || w(i) == "او")))) ++i;
    if (!word(i)) return false;
    for (const std::string& v : {w(i), splitConj(w(i)).second}) {
      auto it = verbRanks().find(v);
      if (it != verbRanks().end() && it->second >= 3) return true;
    }
    return false;
  }

  // A name (or a kinsman, "عن أبيه") right after the transmission word at i.
  bool nameAfterTransmission(size_t i) const {
    size_t k = i + 1, plen = 0;
    while (k < sanadEnd && (toks[k].kind == Token::Comma || (word(k) && transmissionAt(k)))) ++k;
    if (k >= sanadEnd || !word(k) || isProphetAt(k, &plen)) return false;
    const std::string& n = splitConj(w(k)).second;
    return plainNameWord(w(k)) || plainNameWord(n) || n == "ابيه" || n == "ابي" || n == "جده" || isUnnamedWord(n);
  }

  // Whether the sanad, from token i to its end (or the next "ح", or the Prophet), still has a
  // transmission word followed by a name: then a chain closed before i was cut short.
  bool namesFurtherOn(size_t i) const {
    for (; i < sanadEnd; ++i) {
      size_t plen = 0;
      if (!word(i)) continue;
      if (w(i) == "ح" || w(i) == "وح" || isProphetAt(i, &plen)) return false;
      if (transmissionAt(i) && nameAfterTransmission(i)) return true;
    }
    return false;
  }

  // "وهو أتم", "قراءة عليه وأنا أسمع", "وكان ثقة", "كتب إلي وقرأته عليه", "ونسبه إلى جده":
  // a remark between two links of the chain. When a transmission word and a name follow
  // within a few words, the chain goes on there; returns that word's index, or i.
  size_t remarkEnd(size_t i) const {
    constexpr size_t kRemarkWords = 8;
    // "قال أبو أحمد الجلودي حدثنا ...", "قال مسلم وحدثت عن ...": a chain opened by a bare "قال"
    // and stopped at once is the book's transmitter or the compiler speaking, not a chain.
    if (cur && cur->suspended && cur->levels.size() == 1) return i;
    // "بهذا الإسناد مثله وزاد قال أبو أسامة فحدثني ...": after a follow-up comes another
    // statement, not the rest of this chain.
    if (cur && cur->followUp) return i;
    size_t words = 0;
    for (size_t k = i; k < sanadEnd && words <= kRemarkWords; ++k) {
      size_t plen = 0;
      if (toks[k].kind == Token::Comma) continue;
      // "فذكر بهذا الإسناد مثله وزاد قال أبو أسامة": what follows a follow-up is another
      // statement, not the rest of this chain.
      if (word(k) && (w(k) == "ح" || w(k) == "وح" || isProphetAt(k, &plen) || isFollowUpWord(splitConj(w(k)).second)))
        return i;
      if (k > i && word(k) && transmissionAt(k) && nameAfterTransmission(k)) return k;
      ++words;
    }
    return i;
  }

  // "قال أبو داود", "قال أبو عيسى", "قال أبو عبد الرحمن": the compiler's own remark after the
  // chain, not a narrator of it. Returns the length of the kunya at i, or 0.
  size_t compilerRemarkAt(size_t i) const {
    for (const auto& k : builder::vocab::compilerRemarkKunyas()) {
      size_t n = 0;
      while (n < k.size() && word(i + n) && w(i + n) == k[n]) ++n;
      if (n == k.size()) return n;
    }
    return 0;
  }

  // "يعني ابن عيينة", "هو ابن زيد", "يعني محمد بن خازم": the words after the gloss name
  // the same man more fully.
  size_t parseGloss(size_t i) {
    size_t j = i + 1;
    if (word(j) && w(j) == "هو") ++j;
    if (!word(j)) return j;
    Mention g;
    size_t e = parseName(j, g);
    if (e == j) return j;
    // "قال أحمد قال مرة يعني هشيما عن ...": the gloss names a man further down the chain, whom
    // the remark is about; he is not another name of the last man.
    if (cur)
      for (size_t l = 0; l + 1 < cur->levels.size(); ++l)
        for (const Mention& x : cur->levels[l])
          if (sameName(x, g)) return e;
    if (Mention* last = lastMention(); last && g.relation == Relation::None && last->relation == Relation::None) {
      if (!g.tokens.empty() && g.tokens[0] == "بن") {
        std::vector<std::string> joined = last->tokens;
        joined.insert(joined.end(), g.tokens.begin(), g.tokens.end());
        last->altForms.push_back(std::move(joined));
      } else {
        last->altForms.push_back(g.tokens);
      }
    }
    return e;
  }

  bool sameName(const Mention& a, const Mention& b) const {
    if (a.relation != Relation::None || b.relation != Relation::None) return false;
    auto contains = [](const std::vector<std::string>& big, const std::vector<std::string>& small) {
      return !small.empty() && std::search(big.begin(), big.end(), small.begin(), small.end()) != big.end();
    };
    return contains(a.tokens, b.tokens) || contains(b.tokens, a.tokens);
  }

  // `verbFollows`: a transmission word of the chain (heard, told, "عن") comes right after the
  // name.
  void addMention(Mention m, bool conjWa, bool afterComma, bool verbFollows) {
    if (!cur) newChain();
    m.via = canonicalVia(via);
    Mention* last = lastMention();
    if (last && !anyConnector && !conjWa && !sibling) {
      // Two names with nothing between them name one man ("أبو خيثمة، زهير بن حرب").
      if (m.relation == Relation::None && last->relation == Relation::None) {
        last->altForms.push_back(m.tokens);
        last->label += "، " + m.label;
      }
      resetConnectors();
      return;
    }
    if (last && qalaOnly && !conjWa) {
      // "قال زهير: حدثنا ..." restates who is speaking: go back to him. Without a transmission
      // word after him it is a remark of the compiler's about a man already named ("قال مسدد:
      // قال أتينا", whose wording this is; "قال أبو بكر: واسمه عمير"), and the chain stays.
      for (size_t l = cur->levels.size(); l-- > 0;) {
        for (const Mention& x : cur->levels[l]) {
          if (sameName(x, m)) {
            if (verbFollows) {
              cur->levels.resize(l + 1);
              lastWasQalaIntro = true;
            }
            resetConnectors();
            return;
          }
        }
      }
    }
    if (last && (conjWa || sibling) && (!anyConnector || sibling)) {
      cur->levels.back().push_back(std::move(m));
    } else {
      // "وعن الزهري" opening a chain: no compiler hears his teacher with "عن"; the chain
      // continues an earlier one (the resolver joins it there).
      if (cur->levels.empty() && (qalaOnly || m.via == "عن")) cur->suspended = true;
      lastWasQalaIntro = qalaOnly;
      cur->levels.push_back({std::move(m)});
    }
    (void)afterComma;
    resetConnectors();
  }

  // "الحمصيان", "الحرانيان", "البصريان": a nisba in the dual, folded.
  static bool isDualNisba(const std::string& t) {
    const std::string al = "ال", yan = "يان";
    constexpr std::size_t kMinBytes = 12;  // "ال" + at least two letters + "يان"
    return t.size() >= kMinBytes && t.compare(0, al.size(), al) == 0 &&
           t.compare(t.size() - yan.size(), yan.size(), yan) == 0;
  }

  void noteVia(const std::string& v) {
    int r = verbRanks().at(v);
    if (r == 1 && anyConnector && viaRank > 1) {
      // "قال عبد أخبرنا وقال ابن رافع حدثنا": a transmission word with no name after it, then
      // "قال": a new statement of who said what; the speaker named next is restated.
      viaRank = r;
      via = v;
      qalaOnly = true;
      return;
    }
    if (r > viaRank) {
      viaRank = r;
      via = v;
    }
    qalaOnly = (r == 1 && (!anyConnector || qalaOnly));
    anyConnector = true;
  }

  void run() {
    newChain();
    bool afterComma = false;
    size_t i = 0;
    while (i < toks.size()) {
      bool inMatn = i >= sanadEnd;
      if (inMatn && (closed || i > sanadEnd + 40)) break;
      const Token& tk = toks[i];
      if (tk.kind == Token::Comma) { afterComma = true; ++i; continue; }
      if (tk.kind == Token::Stop && i > 0 && toks[i - 1].kind == Token::Word &&
          (toks[i - 1].norm == "قرات" || toks[i - 1].norm == "قري" || toks[i - 1].norm == "قرا")) {
        // "قرأت على مالك": reading to the teacher is a mode of transmission.
        noteVia("عن");
        ++i;
        continue;
      }
      if (tk.kind == Token::Stop || tk.kind == Token::Dash) {
        if (inMatn) break;
        if (cur && !cur->levels.empty() && !closed) {
          if (size_t r = remarkEnd(i); r != i) {
            i = r;
            continue;
          }
          closed = true;
          cur->cutShort = cur->cutShort || namesFurtherOn(i + 1);
        }
        ++i;
        continue;
      }
      const std::string& raw = tk.norm;
      if (raw == "ح" || raw == "وح") {
        if (cur && !cur->levels.empty()) newChain();
        ++i;
        continue;
      }
      size_t plen = 0;
      if (isProphetAt(i, &plen)) {
        if (!closed && cur && !cur->levels.empty()) {
          cur->reachesProphet = true;
          cur->prophetVia = canonicalVia(via);
        }
        closed = true;
        i += plen;
        continue;
      }
      if (!isName(raw) && !isVerb(raw) && raw.size() > 6 &&
          (raw.compare(raw.size() - 2, 2, "ء") == 0 || raw.compare(raw.size() - 2, 2, "ا") == 0) &&
          isName(raw.substr(0, raw.size() - 2))) {
        // "زكرياء" is written with and without the final hamza; "سمعت كهمسا" carries the alif
        // of the accusative. "عمرا" is 'Amr: the accusative drops his waw, and 'Umar, a
        // diptote, never takes the alif.
        toks[i].norm = raw == "عمرا" ? std::string("عمرو") : raw.substr(0, raw.size() - 2);
        continue;
      }
      auto [conj, bare] = splitConj(raw);
      bool rawKnown = isVerb(raw) || isName(raw);
      if (rawKnown) { conj = 0; bare = raw; }
      if (isVerb(bare)) {
        // "ح وحدثنا ابن نمير، حدثنا أبي، قالا حدثنا عبيد الله": with one man on the level
        // below, the two who speak are the tops of two chains. With joint teachers there
        // ("أبو بكر وزهير قالا") they are those teachers.
        if ((bare == "قالا" || bare == "قالوا") && cur && !cur->levels.empty() && cur->levels.back().size() == 1 && !inMatn)
          gatherNext = out.chains.size() > 1;
        if (conj == 'w' && isFirstPersonVerb(bare) && cur && !cur->levels.empty() && !lastWasQalaIntro && !inMatn) {
          // "وحدثنا فلان" after a complete statement opens another chain from the compiler.
          newChain();
        } else if (conj == 'w' && bare == "عن" && cur && !cur->levels.empty()) {
          sibling = true;
        }
        noteVia(bare);
        ++i;
        continue;
      }
      if (isJoinWord(bare)) {
        // "ح وحدثنا ... كلهم عن هشام": every chain opened so far goes on from the next man.
        if (bare == "كلهم" || bare == "كلاهما" || bare == "جميعا" || bare == "جميعهم" || bare == "كلاهم" ||
            bare == "كلتاهما" || bare == "جميع" || bare == "هولاء")
          gatherNext = out.chains.size() > 1;
        ++i;
        continue;
      }
      if (bare == "عليه" && i > 0 && toks[i - 1].kind == Token::Word &&
          (toks[i - 1].norm == "قري" || toks[i - 1].norm == "قرات")) {
        // "فيما قرئ عليه": "عليه" here is not Ibn 'Ulayya's mother.
        ++i;
        continue;
      }
      if (isFollowUpWord(bare)) {
        if (cur) cur->followUp = true;
        if (inMatn) break;
        ++i;
        continue;
      }
      if (bare == "اللفظ" || bare == "تقاربا" || bare == "تقاربوا" || bare == "تقارب" || bare == "هذا" ||
          bare == "لفظ") {
        // "واللفظ لزهير", "وهذا حديثه": a note on whose wording is given.
        ++i;
        while (word(i) && !isVerb(w(i)) && !isVerb(splitConj(w(i)).second) && w(i) != "ح") ++i;
        continue;
      }
      if (bare == "يعني" || bare == "هو" || bare == "اي" || bare == "اسمه") {
        i = parseGloss(i);
        continue;
      }
      if (closed) { ++i; continue; }
      if (raw == "او" && !inMatn && cur && !cur->levels.empty()) {
        // "قال سالم أو عن أبي الهيثم": a doubt between two ways, not the end of the chain.
        ++i;
        continue;
      }
      if (bare == "مره" && qalaOnly && !inMatn) {
        // "قال مرة": "he said once", a variant of the wording, not Murra al-Hamdani (who comes
        // after "عن" or "حدثنا").
        ++i;
        continue;
      }
      if (!inMatn && cur && !cur->levels.empty() && cur->levels.back().size() >= 2 && isDualNisba(bare)) {
        // "عمرو بن عثمان وكثير بن عبيد الحمصيان، قالا": the nisba of the two men before it,
        // not the end of the chain.
        ++i;
        continue;
      }
      if (bare == "غير") {
        // "حدثنا فلان وغير واحد قالوا": others the compiler leaves unnamed, no narrator.
        size_t k = i + 1;
        while (k < toks.size() && toks[k].kind == Token::Comma) ++k;
        if (word(k) && w(k) == "واحد") {
          i = k + 1;
          continue;
        }
      }
      if (qalaOnly && cur && !cur->levels.empty()) {
        if (size_t n = compilerRemarkAt(i)) {
          if (inMatn) break;
          closed = true;
          i += n;
          continue;
        }
      }
      Mention m;
      m.fromMatn = inMatn;
      // A glued "و" was split off above only when the whole word is not itself known.
      Token saved = toks[i];
      toks[i].norm = bare;
      if (conj && toks[i].orig.size() > 2) toks[i].orig = toks[i].orig.substr(2);
      size_t e = parseName(i, m);
      if (e == i) {
        toks[i] = saved;
        if (inMatn) break;
        if (cur && !cur->levels.empty()) {
          if (size_t r = remarkEnd(i); r != i) {
            i = r;
            continue;
          }
          closed = true;
          cur->cutShort = cur->cutShort || namesFurtherOn(i + 1);
        }
        ++i;
        continue;
      }
      if (inMatn) {
        // In the matn a name belongs to the chain only after "عن", or when a transmission
        // word follows it ("زهير حدثنا ..."); "أن الحارث بن هشام سأل" is narrative.
        size_t k = e;
        while (k < toks.size() && toks[k].kind == Token::Comma) ++k;
        bool verbAfter = word(k) && (isVerb(w(k)) || isVerb(splitConj(w(k)).second));
        bool afterAn = via == "عن";
        if (!(afterAn || verbAfter) || (via.empty() && cur && !cur->levels.empty() && !qalaOnly && !verbAfter)) break;
      }
      m.gathers = gatherNext;
      gatherNext = false;
      addMention(std::move(m), conj == 'w', afterComma, transmissionAt(e));
      afterComma = false;
      i = e;
    }
    // Drop chains that hold no narrator (a stray "ح", text after the Prophet).
    out.chains.erase(std::remove_if(out.chains.begin(), out.chains.end(), [](const Chain& c) { return c.levels.empty(); }),
                     out.chains.end());
  }
};

// Removes the formulas and the text between paired "ـ" dashes.
std::vector<Token> cleanTokens(std::vector<Token> in) {
  std::vector<Token> out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i].kind == Token::Dash) {
      size_t j = i + 1;
      while (j < in.size() && in[j].kind != Token::Dash && j < i + 25) ++j;
      if (j < in.size() && in[j].kind == Token::Dash) {
        i = j;
        continue;
      }
      continue;
    }
    bool skipped = false;
    if (in[i].kind == Token::Word) {
      for (const auto& f : formulas()) {
        size_t k = 0, j = i;
        while (k < f.size() && j < in.size()) {
          if (in[j].kind == Token::Comma) { ++j; continue; }
          if (in[j].kind != Token::Word || in[j].norm != f[k]) break;
          ++k;
          ++j;
        }
        if (k == f.size()) {
          i = j - 1;
          skipped = true;
          break;
        }
      }
    }
    if (!skipped) out.push_back(std::move(in[i]));
  }
  // A comma inside a name ("وابن، حجر", "محمد بن، بكر", "عبد الرحمن، بن سعد", "عبد، الله") is a
  // slip of the source's punctuation: nothing ends after "بن" or before a "بن" written without
  // alif, and "عبد" does not end before the name it joins.
  std::vector<Token> kept;
  kept.reserve(out.size());
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i].kind == Token::Comma && !kept.empty() && kept.back().kind == Token::Word) {
      const std::string& prev = kept.back().norm;
      bool nextSon = i + 1 < out.size() && out[i + 1].kind == Token::Word && (out[i + 1].norm == "بن" || out[i + 1].norm == "بنت");
      if (prev == "بن" || prev == "ابن" || prev == "وابن" || prev == "بنت" || nextSon) continue;
      // "هشام، صاحب الدستوائي", "نافع، مولى ابن عمر": the description goes on the name.
      if (i + 1 < out.size() && out[i + 1].kind == Token::Word && (out[i + 1].norm == "صاحب" || out[i + 1].norm == "مولي"))
        continue;
      // "عبد، الله بن عمرو", "عبيد، الله بن معاذ": the two words of one name.
      bool nextArticle = i + 1 < out.size() && out[i + 1].kind == Token::Word && out[i + 1].norm.rfind("ال", 0) == 0;
      if ((prev == "عبد" || prev == "عبيد" || prev == "وعبد" || prev == "وعبيد") && nextArticle) continue;
      // "سهيل بن أبي، صالح": a father's kunya; "حدثني أبي، حدثنا" keeps its comma.
      bool afterSon = kept.size() >= 2 && kept[kept.size() - 2].kind == Token::Word &&
                      (kept[kept.size() - 2].norm == "بن" || kept[kept.size() - 2].norm == "ابن");
      if (afterSon && (prev == "ابي" || prev == "ابو") && i + 1 < out.size() && out[i + 1].kind == Token::Word) continue;
    }
    kept.push_back(std::move(out[i]));
  }
  return kept;
}

}  // namespace

std::vector<Token> tokenizeSanad(std::string_view text) {
  std::vector<Token> out;
  size_t i = 0;
  auto isSpace = [](unsigned char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; };
  while (i < text.size()) {
    while (i < text.size() && isSpace(static_cast<unsigned char>(text[i]))) ++i;
    size_t s = i;
    while (i < text.size() && !isSpace(static_cast<unsigned char>(text[i]))) ++i;
    if (s == i) break;
    std::string_view chunk = text.substr(s, i - s);
    if (isOnlyTatweel(chunk)) {
      out.push_back({Token::Dash, "", ""});
      continue;
    }
    std::string stripped = stripTashkil(chunk);
    if (startsWithSeparator(stripped)) out.push_back({Token::Comma, "", ""});
    bool sepAfter = endsWithSeparator(stripped);
    std::string norm = normalizeArabic(stripped);
    if (stripped.find("\u0649") != std::string::npos && (norm == "علي" || norm == "الي" || norm == "حتي")) {
      // "على" and "إلى" fold to the name "علي"; the sources write the alef maqsura, so the
      // unfolded word tells them apart.
      out.push_back({Token::Stop, norm, stripped});
    } else if (!norm.empty()) {
      auto parts = splitNormalizedTokens(norm);
      for (auto& p : parts) {
        std::string orig = parts.size() == 1 ? normalizeArabic(stripped) == p ? stripped : p : p;
        // Trim punctuation off the written form.
        while (!orig.empty() && (static_cast<unsigned char>(orig.back()) < 0x80 && !isalnum(static_cast<unsigned char>(orig.back()))))
          orig.pop_back();
        if (endsWithSeparator(orig)) orig.resize(orig.size() - 2);
        for (std::string_view sep : {"\u060C", "\u061B", "\u061F"})
          while (orig.size() >= sep.size() && std::string_view(orig).substr(orig.size() - sep.size()) == sep)
            orig.resize(orig.size() - sep.size());
        // "أبوعبد الله" is written joined in places.
        if (p == "ابوعبد") {
          out.push_back({Token::Word, "ابو", "أبو"});
          out.push_back({Token::Word, "عبد", "عبد"});
          continue;
        }
        // "عبدالله" is written joined in places; the lists write "عبد الله".
        if (p.size() > 6 && p.compare(0, 6, "عبد") == 0 && p.compare(6, 4, "ال") == 0) {
          out.push_back({Token::Word, "عبد", "عبد"});
          out.push_back({Token::Word, p.substr(6), orig.size() > 6 ? orig.substr(6) : p.substr(6)});
        } else if (p.size() > 8 && p.compare(0, 8, "عبيد") == 0 && p.compare(8, 4, "ال") == 0) {
          out.push_back({Token::Word, "عبيد", "عبيد"});
          out.push_back({Token::Word, p.substr(8), orig.size() > 8 ? orig.substr(8) : p.substr(8)});
        } else {
          out.push_back({Token::Word, p, orig});
        }
      }
    }
    if (sepAfter) out.push_back({Token::Comma, "", ""});
  }
  return out;
}

std::string canonicalVia(const std::string& v) {
  if (v.empty()) return "";
  if (v == "حدثني" || v == "حدثنيه" || v == "حدثتني") return "حدثني";
  if (v == "اخبرني" || v == "اخبرنيه" || v == "اخبرتني") return "أخبرني";
  if (v.rfind("سمع", 0) == 0) return "سمعت";
  if (v == "عن") return "عن";
  if (v.rfind("ان", 0) == 0 && v.size() <= 10 && v.rfind("انبا", 0) != 0) return "أن";
  if (v.rfind("انبا", 0) == 0 || v == "نبانا") return "أنبأنا";
  if (v.find("خبر") != std::string::npos) return "أخبرنا";
  if (v.find("حدث") != std::string::npos || v == "ثنا") return "حدثنا";
  auto it = verbRanks().find(v);
  if (it != verbRanks().end() && it->second == 1) return "قال";
  return "";
}

ParsedSanad parseSanad(std::string_view sanad, std::string_view matn, const NameLexicon& isNameWord) {
  std::vector<Token> a = cleanTokens(tokenizeSanad(sanad));
  // "قال أبو عبد الله": al-Bukhari's own voice introducing a suspended chain, not a narrator.
  if (a.size() >= 4 && a[0].norm == "قال" && a[1].norm == "ابو" && a[2].norm == "عبد" && a[3].norm == "الله")
    a.erase(a.begin(), a.begin() + 4);
  size_t end = a.size();
  if (!matn.empty()) {
    // Only the opening of the matn can continue the chain.
    size_t cut = std::min<size_t>(matn.size(), 1200);
    while (cut < matn.size() && (static_cast<unsigned char>(matn[cut]) & 0xC0) == 0x80) ++cut;
    std::vector<Token> b = cleanTokens(tokenizeSanad(matn.substr(0, cut)));
    a.insert(a.end(), std::make_move_iterator(b.begin()), std::make_move_iterator(b.end()));
  }
  Parser p(std::move(a), end, isNameWord);
  p.run();
  return std::move(p.out);
}

}  // namespace nurvel::isnad
