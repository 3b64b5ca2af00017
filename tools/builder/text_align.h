#pragma once
// Order-preserving alignment of two editions of the same book by their text.
//
// Both sides are compared as sets of three-word runs of the folded, tashkil-free text; a row
// is matched to the target whose runs it shares most, and the matches are then forced into
// one reading order (the editions order the hadiths alike, and the order is what tells two
// tellings of a repeated hadith apart). What the order leaves open is filled from the
// neighbours; a near-identical text out of order is still taken, flagged as such.
#include <cstdint>
#include <string_view>
#include <vector>

namespace nurvel::builder {

struct AlignText {
  std::vector<std::uint64_t> runs;  // sorted, unique hashes of three-word runs
  std::size_t words = 0;
};

// `folded` is text already passed through normalizeArabic.
AlignText makeAlignText(std::string_view folded);

// Shared runs over the smaller side (how much of one text the other carries).
double containment(const AlignText& a, const AlignText& b);
// The larger of the Dice coefficient and a slightly discounted containment, so a row that
// holds only part of a longer target (or the reverse) still scores high.
double alignScore(const AlignText& a, const AlignText& b);

enum class AlignMethod {
  None,        // no counterpart found
  Ordered,     // best text match, in reading order
  Gap,         // the only free target between two ordered neighbours
  Window,      // best text match among the free targets between two ordered neighbours
  OutOfOrder,  // a near-identical text that the reading order could not place
};

struct AlignParams {
  double minOrdered = 0.3;     // least score for a match in the ordered chain
  double minWindow = 0.15;     // least score for a match inside a window between neighbours
  double minOutOfOrder = 0.9;  // least score for a match against the reading order
  double outOfOrderMargin = 0.2;
  std::size_t candidates = 6;  // targets examined per row
  std::size_t maxRunUse = 80;  // runs shared by more targets than this only score, never nominate
};

struct Alignment {
  std::vector<int> target;  // per row: target index or -1
  std::vector<double> score;
  std::vector<AlignMethod> method;
};

// Aligns rows to targets, both in reading order. Several consecutive rows may share one
// target (one edition splits what the other keeps as one text); a target with no words (a
// hole in that edition) is only ever taken by position.
Alignment alignTexts(const std::vector<AlignText>& rows, const std::vector<AlignText>& targets,
                     const AlignParams& params = {});

const char* alignMethodName(AlignMethod m);

}  // namespace nurvel::builder
