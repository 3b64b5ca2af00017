#pragma once
// The standard numbers no row carries after the alignment (standard_numbers.h), closed where
// a source has the report:
// - a corpus row the numbered edition could not place, between two rows whose numbers leave
//   a gap no row fills, is those numbers (al-Bukhari 6073-6075: the edition lists them without
//   text, the corpus kept the row under the number before);
// - a number whose report the numbered edition has but the corpus lacks is added from the
//   edition's text, after the report before it.
// Every number still without a row is listed in the build report.
#include <string>
#include <vector>

#include "build_report.h"
#include "lk_corpus.h"
#include "standard_numbers.h"

namespace nurvel::builder {

struct NumberGaps {
  long before = 0;  // numbers in the edition's range no row carried
  long after = 0;
  std::vector<long> left;
};

NumberGaps fillStandardNumberGaps(std::vector<LkBook>& books, const std::vector<ReferenceRow>& reference,
                                  NumberKind kind, BuildReport& report);

}  // namespace nurvel::builder
