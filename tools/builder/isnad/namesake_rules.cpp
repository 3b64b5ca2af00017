/*
 * Reads the namesake rules into NamesakeRule records and checks each line as it goes.
 * parseNamesakeRules splits each line at tabs and turns both number fields into Taqrib numbers. It
 * folds the said name the way mentions are folded, then keeps one rule per kind, anchor text and
 * folded name. loadNamesakeRules only opens the file and passes the stream on. A malformed line
 * throws with the source and line number.
 */
#include "isnad/namesake_rules.h"

#include <fstream>
#include <map>
#include <stdexcept>

#include "core/arabic_norm.h"

namespace nurvel::isnad {
namespace {

std::vector<std::string> splitTabs(const std::string& line) {
  std::vector<std::string> out;
  for (std::size_t p = 0;;) {
    std::size_t q = line.find('\t', p);
    out.push_back(line.substr(p, q == std::string::npos ? std::string::npos : q - p));
    if (q == std::string::npos) return out;
    p = q + 1;
  }
}

// Takes only one to five ASCII digits, so std::stoi cannot throw or overflow; any other field
// gives 0, and so does "0", which the caller reads as no number.
int taqribNumber(const std::string& field) {
  if (field.empty() || field.size() > 5 || field.find_first_not_of("0123456789") != std::string::npos) return 0;
  return std::stoi(field);
}

}  // namespace

std::vector<NamesakeRule> parseNamesakeRules(std::istream& in, const std::string& source) {
  std::vector<NamesakeRule> rules;
  std::map<std::string, NamesakeRule> seen;  // kind|anchor|said -> the rule
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    // Drops a trailing CR so that a file saved with CRLF endings splits and compares the same.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    auto bad = [&](const std::string& why) { return std::runtime_error(source + ":" + std::to_string(n) + ": " + why); };
    std::vector<std::string> f = splitTabs(line);
    if (f.size() != 5) throw bad("expected 5 tab-separated fields (kind, anchor, said, meant, why), found " + std::to_string(f.size()));
    NamesakeRule r;
    r.line = n;
    if (f[0] == "student") r.kind = NamesakeRule::Kind::Student;
    else if (f[0] == "teacher") r.kind = NamesakeRule::Kind::Teacher;
    else throw bad("kind must be 'student' or 'teacher', not '" + f[0] + "'");
    r.anchor = taqribNumber(f[1]);
    r.meant = taqribNumber(f[3]);
    if (!r.anchor) throw bad("'" + f[1] + "' is not a Taqrib number");
    if (!r.meant) throw bad("'" + f[3] + "' is not a Taqrib number");
    if (r.anchor == r.meant) throw bad("a man is not his own teacher");
    // Folded as mentions are: "ابن" and "أبي" as the parser writes them.
    std::vector<std::string> words = splitNormalizedTokens(normalizeArabic(f[2]));
    if (words.empty()) throw bad("the name said is empty");
    // "ابن نمير" is stored as "بن نمير" and "ابي صالح" as "ابو صالح", so spellings that fold alike
    // meet in one key.
    for (std::size_t i = 0; i < words.size(); ++i) {
      if (words[i] == "ابن") words[i] = "بن";
      if (words[i] == "ابي" || words[i] == "ابا") words[i] = "ابو";
      r.said += (i ? " " : "") + words[i];
    }
    if (f[4].empty()) throw bad("say why the rule holds");
    // The anchor goes in as written, so "7" and "07" are distinct keys.
    std::string key = f[0] + "|" + f[1] + "|" + r.said;
    // A repeat that gives the same meaning is dropped silently; only a differing meaning throws,
    // citing the first rule's line.
    if (auto it = seen.find(key); it != seen.end()) {
      if (it->second.meant != r.meant)
        throw bad("'" + f[2] + "' already means taqrib:" + std::to_string(it->second.meant) + " (line " +
                  std::to_string(it->second.line) + ")");
      continue;
    }
    seen.emplace(key, r);
    rules.push_back(std::move(r));
  }
  return rules;
}

std::vector<NamesakeRule> loadNamesakeRules(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read the namesake rules " + path);
  return parseNamesakeRules(in, path);
}

}  // namespace nurvel::isnad
