#include "data/isnad_tree_decoder.h"

#include <cmath>
#include <optional>

#include <nlohmann/json.hpp>

namespace nurvel {

namespace {

std::string nodeWhere(std::int64_t hadithId, std::size_t index) {
  return "isnad tree of hadith " + std::to_string(hadithId) + ": node " + std::to_string(index);
}

std::string edgeWhere(std::int64_t hadithId, std::size_t index) {
  return "isnad tree of hadith " + std::to_string(hadithId) + ": edge " + std::to_string(index);
}

const nlohmann::json* member(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

std::string requiredString(const nlohmann::json& object, const char* key, const std::string& where) {
  const nlohmann::json* value = member(object, key);
  if (value == nullptr) throw IsnadTreeFormatError(where + " has no \"" + key + "\" member");
  if (!value->is_string()) throw IsnadTreeFormatError(where + ": \"" + key + "\" is not a string");
  return value->get<std::string>();
}

std::optional<std::string> optionalString(const nlohmann::json& object, const char* key, const std::string& where) {
  const nlohmann::json* value = member(object, key);
  if (value == nullptr) return std::nullopt;
  if (!value->is_string()) throw IsnadTreeFormatError(where + ": \"" + key + "\" is not a string");
  return value->get<std::string>();
}

double requiredNumber(const nlohmann::json& object, const char* key, const std::string& where) {
  const nlohmann::json* value = member(object, key);
  if (value == nullptr) throw IsnadTreeFormatError(where + " has no \"" + key + "\" member");
  if (!value->is_number()) throw IsnadTreeFormatError(where + ": \"" + key + "\" is not a number");
  return value->get<double>();
}

// Integral members may be stored as 12 or 12.0 (or 17.9, which means 17): truncate toward
// zero. Values beyond the 64-bit range cannot be narrator ids or levels.
std::int64_t truncateToInt(const nlohmann::json& value, const std::string& where, const char* key) {
  if (value.is_number_integer()) {
    if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
      throw IsnadTreeFormatError(where + ": \"" + key + "\" is out of range");
    }
    return value.get<std::int64_t>();
  }
  const double d = std::trunc(value.get<double>());
  if (!std::isfinite(d) || d < -9.2e18 || d > 9.2e18) {
    throw IsnadTreeFormatError(where + ": \"" + key + "\" is out of range");
  }
  return static_cast<std::int64_t>(d);
}

}  // namespace

namespace {

IsnadTree decodeChecked(std::int64_t hadithId, const std::string& text,
                        const std::unordered_map<std::int64_t, NarratorSummary>& narrators) {
  const std::string where = "isnad tree of hadith " + std::to_string(hadithId);
  nlohmann::json root;
  try {
    root = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    // Not only syntax: a number beyond a double's range ("1e400") is refused while parsing too.
    throw IsnadTreeFormatError(where + " is not valid JSON: " + e.what());
  }
  if (!root.is_object()) throw IsnadTreeFormatError(where + " is not a JSON object");

  IsnadTree tree;
  if (const nlohmann::json* nodes = member(root, "nodes")) {
    if (!nodes->is_array()) throw IsnadTreeFormatError(where + ": \"nodes\" is not an array");
    tree.nodes.reserve(nodes->size());
    std::size_t index = 0;
    for (const auto& object : *nodes) {
      const std::string at = nodeWhere(hadithId, index++);
      if (!object.is_object()) throw IsnadTreeFormatError(at + " is not an object");
      IsnadTreeNode node;
      const NarratorSummary* narrator = nullptr;
      if (const nlohmann::json* nid = member(object, "nid")) {
        if (!nid->is_number()) throw IsnadTreeFormatError(at + ": \"nid\" is not a number");
        node.nid = truncateToInt(*nid, at, "nid");
        auto it = narrators.find(*node.nid);
        if (it != narrators.end()) narrator = &it->second;
      }
      node.id = requiredString(object, "id", at);
      // A known narrator's cached name and tier replace what the tree stores; "lbl" and "t"
      // are not even read then, so stale values in the tree cannot break it.
      node.lbl = narrator != nullptr ? narrator->displayNameAr : optionalString(object, "lbl", at).value_or("");
      node.t = narrator != nullptr ? narrator->gradeTier : optionalString(object, "t", at).value_or("unknown");
      // The compiler at the foot of his own book's tree stands there as its author, whatever
      // tier he has as a narrator in other books' chains (Abu Dawud, Malik).
      if (narrator != nullptr && narrator->gradeTier != "compiler") {
        const nlohmann::json* stored = member(object, "t");
        if (stored != nullptr && stored->is_string() && stored->get<std::string>() == "compiler") node.t = "compiler";
      }
      const nlohmann::json* level = member(object, "l");
      if (level == nullptr) throw IsnadTreeFormatError(at + " has no \"l\" member");
      if (!level->is_number()) throw IsnadTreeFormatError(at + ": \"l\" is not a number");
      node.l = truncateToInt(*level, at, "l");
      node.x = requiredNumber(object, "x", at);
      node.y = requiredNumber(object, "y", at);
      tree.nodes.push_back(std::move(node));
    }
  }
  if (const nlohmann::json* edges = member(root, "edges")) {
    if (!edges->is_array()) throw IsnadTreeFormatError(where + ": \"edges\" is not an array");
    tree.edges.reserve(edges->size());
    std::size_t index = 0;
    for (const auto& object : *edges) {
      const std::string at = edgeWhere(hadithId, index++);
      if (!object.is_object()) throw IsnadTreeFormatError(at + " is not an object");
      IsnadTreeEdge edge;
      edge.f = requiredString(object, "f", at);
      edge.t = requiredString(object, "t", at);
      edge.r = optionalString(object, "r", at).value_or("");
      tree.edges.push_back(std::move(edge));
    }
  }
  tree.hadithId = hadithId;
  return tree;
}

}  // namespace

IsnadTree decodeIsnadTree(std::int64_t hadithId, const std::string& text,
                          const std::unordered_map<std::int64_t, NarratorSummary>& narrators) {
  // Whatever the JSON library refuses past the checks above is still a stored tree that breaks
  // the format: the caller hears of it as such, never as the library's own exception.
  try {
    return decodeChecked(hadithId, text, narrators);
  } catch (const nlohmann::json::exception& e) {
    throw IsnadTreeFormatError("isnad tree of hadith " + std::to_string(hadithId) + ": " + e.what());
  }
}

}  // namespace nurvel
