#include "tahdhib.h"

namespace nurvel::builder {

TahdhibFile parseTahdhib(const std::string& text, const std::string& fileLabel, BuildReport& report) {
  return {};
}

std::vector<TahdhibJoin> joinTahdhib(const std::vector<TaqribEntry>& taqrib, const TahdhibFile& tahdhib,
                                     BuildReport& report) {
  return std::vector<TahdhibJoin>(taqrib.size());
}

}  // namespace nurvel::builder
