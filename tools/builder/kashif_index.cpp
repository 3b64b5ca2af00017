#include "kashif_index.h"

#include <sqlite3.h>

#include "sqlite_handle.h"
#include "text_util.h"

namespace nurvel::builder {
namespace {

bool tableExists(sqlite3* db, const char* name) {
  SqliteStmt s(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
  s.bind(1, name);
  return s.step();
}

// "ابن عيينة" is written "بن عيينة" in the Taqrib's names.
std::string withoutAlifOfIbn(const std::string& s) { return startsWith(s, "ابن ") ? s.substr(2) : s; }

}  // namespace

KashifIndex::KashifIndex(sqlite3* db) {
  if (!tableExists(db, "narrator_kashif_links") || !tableExists(db, "narrator_names")) return;
  {
    SqliteStmt s(db, "SELECT narrator_id, role, name_norm FROM narrator_kashif_links ORDER BY rowid");
    while (s.step()) (s.columnText(1) == "teacher" ? teachers_ : students_)[s.columnInt(0)].push_back(s.columnText(2));
  }
  SqliteStmt n(db, "SELECT narrator_id, name_norm FROM narrator_names ORDER BY rowid");
  while (n.step()) names_[n.columnInt(0)].push_back(n.columnText(1));
}

void KashifIndex::addLinks(std::int64_t narrator, const std::vector<std::string>& teachers,
                           const std::vector<std::string>& students) {
  auto& t = teachers_[narrator];
  t.insert(t.end(), teachers.begin(), teachers.end());
  auto& s = students_[narrator];
  s.insert(s.end(), students.begin(), students.end());
}

void KashifIndex::addNames(std::int64_t narrator, const std::vector<std::string>& names) {
  auto& n = names_[narrator];
  n.insert(n.end(), names.begin(), names.end());
}

// A mention names the narrator when it is one of his names, or the start of one as far as a
// whole word ("حماد بن زيد" of "حماد بن زيد بن درهم الازدي").
bool KashifIndex::mentions(const std::vector<std::string>& said, std::int64_t narrator) const {
  auto it = names_.find(narrator);
  if (it == names_.end()) return false;
  for (const std::string& raw : said) {
    for (const std::string& m : {raw, withoutAlifOfIbn(raw)}) {
      if (m.empty()) continue;
      for (const std::string& name : it->second)
        if (name == m || (name.size() > m.size() && startsWith(name, m) && name[m.size()] == ' ')) return true;
    }
  }
  return false;
}

bool KashifIndex::reportsFrom(std::int64_t student, std::int64_t teacher) const {
  if (auto t = teachers_.find(student); t != teachers_.end() && mentions(t->second, teacher)) return true;
  if (auto s = students_.find(teacher); s != students_.end() && mentions(s->second, student)) return true;
  return false;
}

}  // namespace nurvel::builder
