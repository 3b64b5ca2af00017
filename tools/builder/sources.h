#pragma once
// Credits of the public sources the database is built from; written to the `sources`
// table (the program's About data) and repeated in the README's data section.
#include <vector>

namespace nurvel::builder {

struct SourceCredit {
  const char* title;
  const char* edition;
  const char* repository;
  const char* licence;
  const char* usedFor;
};

const std::vector<SourceCredit>& sourceCredits();

}  // namespace nurvel::builder
