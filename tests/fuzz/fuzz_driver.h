#pragma once
// A plain fuzzing driver for g++ (no libFuzzer needed): each target defines fuzzOne(bytes),
// which must return normally for every input; the driver feeds it the seed corpus and then
// inputs mutated from it by a fixed random sequence, so a run is reproducible from its seed.
// Anything fuzzOne lets escape, or a sanitizer report in the sanitizer build, ends the run
// with the input that caused it written to fuzz-crash-<target>.bin.
//
//   fuzz_target [--runs N] [--seed S] CORPUS_DIR      N mutated inputs (default 10000)
//   fuzz_target FILE...                                 replays the given inputs
#include <cstdint>
#include <string>

// What each target provides.
void fuzzOne(const std::string& input);
extern const char* const kFuzzTargetName;
