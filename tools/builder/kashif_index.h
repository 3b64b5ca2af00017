#pragma once
// What al-Kashif says of who reports from whom, for telling namesakes apart: "X روى عن Y"
// when X's entry names Y among his teachers, or Y's entry names X among his students, by any
// name the narrators table knows him by. Built from the tables the narrator stage fills
// (narrator_kashif_links, narrator_names), so the isnad stage can ask it by narrator id.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

struct sqlite3;

namespace nurvel::builder {

class KashifIndex {
 public:
  KashifIndex() = default;
  // Reads the two tables; a database without them gives an empty index.
  explicit KashifIndex(sqlite3* db);

  // Adds what one narrator's entry says (folded names) and the names a narrator goes by.
  void addLinks(std::int64_t narrator, const std::vector<std::string>& teachers, const std::vector<std::string>& students);
  void addNames(std::int64_t narrator, const std::vector<std::string>& names);

  bool empty() const { return teachers_.empty() && students_.empty(); }
  // Whether al-Kashif says `student` reports from `teacher`.
  bool reportsFrom(std::int64_t student, std::int64_t teacher) const;

 private:
  bool mentions(const std::vector<std::string>& said, std::int64_t narrator) const;

  std::unordered_map<std::int64_t, std::vector<std::string>> teachers_, students_, names_;
};

}  // namespace nurvel::builder
