// The stored isnad tree, as a hostile database could hold it: decoding either gives a tree or
// the decoder's own error, and a decoded tree is either laid out or refused by the geometry's
// own check; nothing else may come out.
#include <unordered_map>

#include "core/isnad_tree_geometry.h"
#include "data/isnad_tree_decoder.h"
#include "fuzz_driver.h"

const char* const kFuzzTargetName = "tree_decoder";

void fuzzOne(const std::string& input) {
  static const std::unordered_map<std::int64_t, nurvel::NarratorSummary> narrators = [] {
    std::unordered_map<std::int64_t, nurvel::NarratorSummary> known;
    nurvel::NarratorSummary one;
    one.displayNameAr = "عمر بن الخطاب";
    one.gradeTier = "sahabi";
    known.emplace(1, one);
    return known;
  }();
  nurvel::IsnadTree tree;
  try {
    tree = nurvel::decodeIsnadTree(7, input, narrators);
  } catch (const nurvel::IsnadTreeFormatError&) {
    return;
  }
  try {
    const auto layout = nurvel::isnad::layoutTree(tree);
    (void)layout;
  } catch (const nurvel::isnad::TreeGeometryError&) {
  }
}
