#pragma once
// Reads the stored isnad-tree JSON into an IsnadTree, checking the format strictly: a stored
// tree that breaks it is a damaged database, reported with the node or edge at fault.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "data/models.h"

namespace nurvel {

// A stored isnad tree that breaks the tree format; the message names what is wrong.
class IsnadTreeFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Decodes the nodes and edges of `json`. A node whose "nid" names a known narrator takes its
// label and tier from `narrators` instead of the stored ones. The counts are left to the caller.
IsnadTree decodeIsnadTree(std::int64_t hadithId, const std::string& json,
                          const std::unordered_map<std::int64_t, NarratorSummary>& narrators);

}  // namespace nurvel
