#pragma once
// The word lists the builder compares with folded text (normalizeArabic): grade words,
// spelling-note words, the words of the chains. An entry written in any other form ("ممالة"
// where the folded text has "مماله") could never match, so a list refuses it when it is
// built, and the build fails naming the entry.
#include <initializer_list>
#include <set>
#include <stdexcept>
#include <string>

#include "core/arabic_norm.h"

namespace nurvel::builder {

class FoldedWords {
 public:
  FoldedWords(std::initializer_list<const char*> words) {
    for (const char* w : words) {
      if (normalizeArabic(w) != w) throw std::logic_error(std::string("word list entry not in folded form: ") + w);
      words_.insert(w);
    }
  }
  std::size_t count(const std::string& word) const { return words_.count(word); }

 private:
  std::set<std::string> words_;
};

}  // namespace nurvel::builder
