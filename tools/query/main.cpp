// nurvel-query: the scripting and debugging interface to the hadith database. Every answer is
// printed as the program's own records would show it: one JSON object per line, keys named as
// the record fields, absent values as null, Arabic unescaped. A look-up that finds nothing
// prints nothing; any error prints one line on stderr and exits with 1. `cite` is the one
// exception to the JSON lines: it prints the citation as plain text, ready to paste.
#include <charconv>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/arabic_norm.h"
#include "data/citation.h"
#include "data/nurvel_db.h"

namespace {

using nlohmann::ordered_json;
using nurvel::NurvelDatabase;

// Printed only for --help or -h. The commands actually accepted, and their argument counts, are
// decided by the table in commands(), not by this text.
constexpr const char* kUsage =
    "usage: nurvel-query [--db PATH] COMMAND ARGS...\n"
    "  text:        normalize TEXT | strip TEXT | fts-query TEXT [--no-prefix] | highlight TEXT QUERY\n"
    "  hadiths:     search-hadiths TEXT [--collection N] | hadith ID | hadith-by-number COLLECTION NUMBER\n"
    "               hadiths-by-ids ID... | book-hadiths BOOK_ID OFFSET | collections | books COLLECTION\n"
    "               find-hadiths TEXT [--collection N] [--grade sahih|hasan|daif|mawdu] | parallels HADITH_ID\n"
    "               grades HADITH_ID\n"
    "  narrators:   search-narrators TEXT [--tier T] | narrator ID | narrator-hadiths ID [--collection N]\n"
    "               narrator-counts ID | teachers ID | students ID | tree HADITH_ID\n"
    "  citation:    cite HADITH_ID [--sanad]   (plain text, as the copy button copies it)\n"
    "  dictionary:  dictionaries | letters [--dictionary D] | letter-entries LETTER [--dictionary D] [--offset N]\n"
    "               search-dictionary TEXT [--dictionary D]\n"
    "The database path may also come from the NURVEL_DB environment variable.\n";

// Raised for a malformed command line. It has no handler of its own, so main reports it through
// the std::exception branch with exit status 1.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A value the database has no such thing for (a grade class, a collection id): exit status 2,
// so a script tells a mistyped filter from a search that found nothing.
class InvalidChoice : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An empty optional becomes an explicit JSON null, so the key still appears in the object rather
// than being left out.
template <typename T>
ordered_json orNull(const std::optional<T>& value) {
  return value ? ordered_json(*value) : ordered_json(nullptr);
}

void print(const ordered_json& object) {
  // Invalid UTF-8 in stored text is shown as U+FFFD rather than failing the whole answer.
  std::cout << object.dump(-1, ' ', false, ordered_json::error_handler_t::replace) << '\n';
}

// ordered_json keeps keys in insertion order, so every record prints its fields in exactly the
// order listed here. formattedReference is computed by the record's method at print time, not read
// from a stored field.
ordered_json toJson(const nurvel::HadithRecord& h) {
  return {{"id", h.id},
          {"collectionId", h.collectionId},
          {"collectionSlug", h.collectionSlug},
          {"collectionTitleAr", h.collectionTitleAr},
          {"bookTitleAr", h.bookTitleAr},
          {"hadithNumber", h.hadithNumber},
          {"sanadAr", h.sanadAr},
          {"matnAr", h.matnAr},
          {"primaryCompanionId", orNull(h.primaryCompanionId)},
          {"primaryCompanionNameAr", orNull(h.primaryCompanionNameAr)},
          {"sourceCitationAr", orNull(h.sourceCitationAr)},
          {"linkedSahihHadithId", orNull(h.linkedSahihHadithId)},
          {"babAr", orNull(h.babAr)},
          {"formattedReference", h.formattedReference()}};
}

// Only authorDeathHijri may be null; the flags and counts are always printed as values.
ordered_json toJson(const nurvel::CollectionInfo& c) {
  return {{"id", c.id},
          {"titleAr", c.titleAr},
          {"authorAr", c.authorAr},
          {"authorDeathHijri", orNull(c.authorDeathHijri)},
          {"hasFullIsnad", c.hasFullIsnad},
          {"hadithCount", c.hadithCount},
          {"bookCount", c.bookCount}};
}

// The first and last hadith numbers are null when the record leaves them empty.
ordered_json toJson(const nurvel::BookInfo& b) {
  return {{"id", b.id},
          {"bookNumber", b.bookNumber},
          {"titleAr", b.titleAr},
          {"hadithCount", b.hadithCount},
          {"firstHadithNumber", orNull(b.firstHadithNumber)},
          {"lastHadithNumber", orNull(b.lastHadithNumber)}};
}

// Optional biographical fields print as null; gradeTier and the four hadith counts are always
// present.
ordered_json toJson(const nurvel::NarratorRecord& n) {
  return {{"id", n.id},
          {"nameAr", n.nameAr},
          {"displayNameAr", n.displayNameAr},
          {"shuhraAr", orNull(n.shuhraAr)},
          {"kunyaAr", orNull(n.kunyaAr)},
          {"nasabAr", orNull(n.nasabAr)},
          {"laqabAr", orNull(n.laqabAr)},
          {"tabaqaAr", orNull(n.tabaqaAr)},
          {"birthHijri", orNull(n.birthHijri)},
          {"deathHijri", orNull(n.deathHijri)},
          {"cityAr", orNull(n.cityAr)},
          {"gradeAr", orNull(n.gradeAr)},
          {"gradeTier", n.gradeTier},
          {"bioAr", orNull(n.bioAr)},
          {"hadithCountTotal", n.hadithCountTotal},
          {"hadithCountBukhari", n.hadithCountBukhari},
          {"hadithCountMuslim", n.hadithCountMuslim},
          {"hadithCountRiyad", n.hadithCountRiyad}};
}

// Every grade field is printed as stored, with none of them optional.
ordered_json toJson(const nurvel::HadithGrade& g) {
  return {{"scholarOrder", g.scholarOrder}, {"scholarAr", g.scholarAr},   {"scholarSource", g.scholarSource},
          {"gradeAr", g.gradeAr},           {"gradeSource", g.gradeSource}, {"gradeClass", g.gradeClass}};
}

// One line per collection in which the narrator appears, with the count for that collection.
ordered_json toJson(const nurvel::NarratorCollectionCount& c) {
  return {{"collectionId", c.collectionId},
          {"collectionSlug", c.collectionSlug},
          {"collectionTitleAr", c.collectionTitleAr},
          {"hadithCount", c.hadithCount}};
}

// A teacher or student of a narrator, with how often the pair occurs.
ordered_json toJson(const nurvel::NarratorRelation& r) {
  return {{"id", r.id}, {"displayNameAr", r.displayNameAr}, {"occurrenceCount", r.occurrenceCount}};
}

// Nodes and edges keep the tree's own short member names as JSON keys. Of all node fields, only
// nid is optional and can print as null.
ordered_json toJson(const nurvel::IsnadTree& tree) {
  ordered_json nodes = ordered_json::array();
  for (const auto& n : tree.nodes) {
    // Each node is pushed as an object literal; the initializer-list form builds a JSON object
    // because every element is a key/value pair.
    nodes.push_back({{"id", n.id}, {"nid", orNull(n.nid)}, {"lbl", n.lbl}, {"t", n.t}, {"l", n.l}, {"x", n.x}, {"y", n.y}});
  }
  ordered_json edges = ordered_json::array();
  for (const auto& e : tree.edges) edges.push_back({{"f", e.f}, {"t", e.t}, {"r", e.r}});
  return {{"hadithId", tree.hadithId},
          {"nodeCount", tree.nodeCount},
          {"chainCount", tree.chainCount},
          {"maxDepth", tree.maxDepth},
          {"nodes", std::move(nodes)},
          {"edges", std::move(edges)}};
}

// Only authorDeathHijri is optional here.
ordered_json toJson(const nurvel::DictionaryInfo& d) {
  return {{"id", d.id},
          {"slug", d.slug},
          {"titleAr", d.titleAr},
          {"authorAr", d.authorAr},
          {"authorDeathHijri", orNull(d.authorDeathHijri)},
          {"descriptionAr", d.descriptionAr},
          {"entryCount", d.entryCount}};
}

// Only rootAr is optional; headword, letter and definition are always printed.
ordered_json toJson(const nurvel::DictionaryEntry& e) {
  return {{"id", e.id},
          {"dictionarySlug", e.dictionarySlug},
          {"dictionaryTitleAr", e.dictionaryTitleAr},
          {"letterAr", e.letterAr},
          {"headwordAr", e.headwordAr},
          {"rootAr", orNull(e.rootAr)},
          {"definitionAr", e.definitionAr}};
}

// One object per letter of a dictionary, with the number of entries under it.
ordered_json toJson(const nurvel::DictionaryLetterCount& l) { return {{"letter", l.letter}, {"count", l.count}}; }

// An empty vector prints nothing at all, which is how a look-up that finds nothing stays silent on
// stdout.
template <typename T>
void printAll(const std::vector<T>& records) {
  for (const auto& record : records) print(toJson(record));
}

// An empty optional prints nothing; the exit status is still 0.
template <typename T>
void printOne(const std::optional<T>& record) {
  if (record) print(toJson(*record));
}

// std::from_chars accepts no leading whitespace and no '+', but does accept '-'. Examples: "42"
// gives 42, "-3" gives -3, while " 5", "+5" and "12a" all throw. With "12a", ptr stops after "12"
// and so is not end. A value beyond int64 fails through ec.
std::int64_t parseInteger(const std::string& text, const std::string& what) {
  std::int64_t value = 0;
  const char* begin = text.data();
  const char* end = begin + text.size();
  const auto [ptr, ec] = std::from_chars(begin, end, value);
  if (text.empty() || ec != std::errc() || ptr != end) {
    throw UsageError(what + " must be an integer, got \"" + text + "\"");
  }
  return value;
}

// The arguments of one command: positional values and the options it accepts.
struct Arguments {
  // Plain arguments in the order given, with any marker of a value after "--" already removed.
  std::vector<std::string> positional;
  // Each option appears once; when one is repeated, the later value replaces the earlier one.
  std::map<std::string, std::string> options;  // "--no-prefix" maps to ""

  // A missing option yields nullopt. A present but non-numeric one throws UsageError naming the
  // option, e.g. "--collection must be an integer".
  std::optional<std::int64_t> integerOption(const std::string& name) const {
    auto it = options.find(name);
    if (it == options.end()) return std::nullopt;
    return parseInteger(it->second, name);
  }
  // Returns the raw text without checking it; any validation is left to the command.
  std::optional<std::string> textOption(const std::string& name) const {
    auto it = options.find(name);
    if (it == options.end()) return std::nullopt;
    return it->second;
  }
};

// The argument rules one command is checked against before it runs.
struct CommandShape {
  std::size_t minPositional;
  std::size_t maxPositional;  // SIZE_MAX for "one or more"
  // Options that consume the following argument as their value.
  std::set<std::string> valueOptions;
  // Options that stand alone; they are stored with an empty value and tested only for presence.
  std::set<std::string> flags;
  bool needsDatabase;
};

// Function-local static, so the table is built once on first use. Its keys are the exact command
// words looked up by run().
const std::map<std::string, CommandShape>& commands() {
  static const std::map<std::string, CommandShape> table = {
      {"normalize", {1, 1, {}, {}, false}},
      {"strip", {1, 1, {}, {}, false}},
      {"fts-query", {1, 1, {}, {"--no-prefix"}, false}},
      {"highlight", {2, 2, {}, {}, false}},
      {"search-hadiths", {1, 1, {"--collection"}, {}, true}},
      {"find-hadiths", {1, 1, {"--collection", "--grade"}, {}, true}},
      {"grades", {1, 1, {}, {}, true}},
      {"narrator-counts", {1, 1, {}, {}, true}},
      {"parallels", {1, 1, {}, {}, true}},
      {"hadith", {1, 1, {}, {}, true}},
      {"hadith-by-number", {2, 2, {}, {}, true}},
      {"hadiths-by-ids", {1, SIZE_MAX, {}, {}, true}},
      {"book-hadiths", {2, 2, {}, {}, true}},
      {"collections", {0, 0, {}, {}, true}},
      {"books", {1, 1, {}, {}, true}},
      {"search-narrators", {1, 1, {"--tier"}, {}, true}},
      {"narrator", {1, 1, {}, {}, true}},
      {"narrator-hadiths", {1, 1, {"--collection"}, {}, true}},
      {"teachers", {1, 1, {}, {}, true}},
      {"students", {1, 1, {}, {}, true}},
      {"tree", {1, 1, {}, {}, true}},
      {"cite", {1, 1, {}, {"--sanad"}, true}},
      {"dictionaries", {0, 0, {}, {}, true}},
      {"letters", {0, 0, {"--dictionary"}, {}, true}},
      {"letter-entries", {1, 1, {"--dictionary", "--offset"}, {}, true}},
      {"search-dictionary", {1, 1, {"--dictionary"}, {}, true}},
  };
  // A reference to the static is returned, so the two find()/end() calls in run() compare
  // iterators of the same map.
  return table;
}

// Parsing happens in two passes. The first pulls out --db, --help and "--" wherever they appear,
// and takes the command word. The second checks the remaining arguments against that command's
// CommandShape. Text-only commands return before any database is opened, so they work without one.
int run(int argc, char** argv) {
  // Starts at argv + 1 to skip the program name.
  std::vector<std::string> args(argv + 1, argv + argc);
  std::optional<std::string> dbPath;
  std::string command;
  std::vector<std::string> rest;
  // Set by the first "--". After it, every argument is taken literally, even one beginning with
  // "--".
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && arg == "--db") {
      if (i + 1 >= args.size()) throw UsageError("--db needs a path");
      // The path consumes the next argument. --db may also come after the command (e.g. "hadith 5
      // --db x.db"), and a repeated --db replaces the earlier path.
      dbPath = args[++i];
    } else if (!optionsEnded && (arg == "--help" || arg == "-h")) {
      std::cout << kUsage;
      return 0;
    } else if (command.empty() && (optionsEnded || arg.rfind("--", 0) != 0)) {
      command = arg;
    } else {
      rest.push_back(arg);
      // The marker byte survives into the second pass. For example, "search-hadiths --
      // --collection" searches for the text "--collection" instead of rejecting it as an option.
      if (optionsEnded) rest.back().insert(0, "\x01");  // marks a value that is never an option
    }
  }
  if (command.empty()) throw UsageError("no command given (try --help)");
  auto found = commands().find(command);
  if (found == commands().end()) throw UsageError("unknown command \"" + command + "\" (try --help)");
  const CommandShape& shape = found->second;

  Arguments a;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    std::string arg = rest[i];
    // A marked argument is always positional; substr(1) drops the marker.
    if (!arg.empty() && arg[0] == '\x01') {
      a.positional.push_back(arg.substr(1));
    } else if (shape.valueOptions.count(arg) != 0) {
      if (i + 1 >= rest.size()) throw UsageError(arg + " needs a value");
      std::string value = rest[++i];
      // A value given after "--" loses its marker here, because it is stored as an option, not a
      // positional.
      if (!value.empty() && value[0] == '\x01') value.erase(0, 1);
      a.options[arg] = value;
    } else if (shape.flags.count(arg) != 0) {
      a.options[arg] = "";
    } else if (arg.rfind("--", 0) == 0 && arg.size() > 2) {
      throw UsageError("option " + arg + " is not accepted by " + command);
    } else {
      a.positional.push_back(arg);
    }
  }
  // maxPositional of SIZE_MAX means no upper limit, used only by hadiths-by-ids. The p[0] and p[1]
  // indexing below relies on this check.
  if (a.positional.size() < shape.minPositional || a.positional.size() > shape.maxPositional) {
    throw UsageError("wrong number of arguments for " + command + " (try --help)");
  }
  const auto& p = a.positional;

  if (command == "normalize") {
    std::cout << nurvel::normalizeArabic(p[0]) << '\n';
    return 0;
  }
  if (command == "strip") {
    std::cout << nurvel::stripTashkil(p[0]) << '\n';
    return 0;
  }
  if (command == "fts-query") {
    // Passes false as the second argument only when --no-prefix is present.
    std::cout << nurvel::buildSafeFtsQuery(p[0], a.options.count("--no-prefix") == 0) << '\n';
    return 0;
  }
  if (command == "highlight") {
    // Each span is printed as its own JSON line, in the order returned.
    for (const auto& run : nurvel::buildHighlightedSpans(p[0], p[1])) {
      print({{"text", run.text}, {"highlight", run.highlighted}});
    }
    return 0;
  }

  // An explicit --db wins over NURVEL_DB, and a set but empty variable counts as unset.
  if (!dbPath) {
    const char* env = std::getenv("NURVEL_DB");
    if (env != nullptr && *env != '\0') dbPath = env;
  }
  if (!dbPath) throw UsageError("no database given: use --db PATH or set NURVEL_DB");
  NurvelDatabase db = NurvelDatabase::openAtPath(*dbPath);

  if (command == "search-hadiths") {
    printAll(db.searchHadiths(p[0], a.integerOption("--collection")));
  } else if (command == "find-hadiths") {
    // The collection is checked against the database's list so a wrong id exits with 2 instead of
    // silently finding nothing.
    const std::optional<std::int64_t> collection = a.integerOption("--collection");
    const std::optional<std::string> grade = a.textOption("--grade");
    const std::vector<nurvel::CollectionInfo> collections = db.getCollections();
    const nurvel::CollectionInfo* chosen = nullptr;
    for (const nurvel::CollectionInfo& c : collections) {
      if (collection && c.id == *collection) chosen = &c;
    }
    if (collection && chosen == nullptr) {
      throw InvalidChoice("--collection " + std::to_string(*collection) + " is not a collection of the database");
    }
    // The accepted keys come from filterableGradeClasses(). They are also joined with "|" to build
    // the error message, e.g. "sahih|hasan|daif|mawdu".
    if (grade) {
      std::string known;
      bool valid = false;
      for (const nurvel::GradeClassInfo& g : nurvel::filterableGradeClasses()) {
        known += (known.empty() ? "" : "|") + std::string(g.key);
        valid = valid || *grade == g.key;
      }
      if (!valid) throw InvalidChoice("--grade must be one of " + known + ", got \"" + *grade + "\"");
      // The grade is a collection's scholars' verdict: say where there is none to filter on.
      if (chosen != nullptr && !chosen->hasGrades) {
        // Only a warning: the search still runs and, as the message says, returns nothing for the
        // grade.
        std::cerr << "nurvel-query: " << chosen->titleAr << " has no verdicts: nothing passes --grade\n";
      } else if (chosen == nullptr) {
        // Without --collection, the titles of every collection lacking verdicts are listed, joined
        // by an Arabic comma.
        std::string without;
        for (const nurvel::CollectionInfo& c : collections) {
          if (!c.hasGrades) without += (without.empty() ? "" : "، ") + c.titleAr;
        }
        if (!without.empty()) std::cerr << "nurvel-query: --grade leaves out the collections without verdicts: " << without << '\n';
      }
    }
    const std::vector<nurvel::FoundHadith> results = db.findHadiths(p[0], collection, grade);
    // Said on stderr, so the lines on stdout stay one record each.
    if (const std::string missing = nurvel::missingReferenceLine(p[0], results); !missing.empty()) {
      std::cerr << missing << '\n';
    }
    // matchKind and, when present, leadGrade are appended after the record's own keys, so they
    // come last in each line.
    for (const nurvel::FoundHadith& found : results) {
      ordered_json object = toJson(found.hadith);
      object["matchKind"] = nurvel::matchKindName(found.kind);
      if (found.hadith.leadGrade) object["leadGrade"] = toJson(*found.hadith.leadGrade);
      print(object);
    }
  } else if (command == "parallels") {
    // getHadithsByIds returns plain records, so each parallel's sharedRuns is kept here by id and
    // joined back onto the record it belongs to.
    std::map<std::int64_t, std::int64_t> sharedRuns;
    std::vector<std::int64_t> ids;
    for (const nurvel::HadithParallel& parallel : db.getHadithParallels(parseInteger(p[0], "HADITH_ID"))) {
      sharedRuns[parallel.hadithId] = parallel.sharedRuns;
      ids.push_back(parallel.hadithId);
    }
    for (const nurvel::HadithRecord& record : db.getHadithsByIds(ids)) {
      ordered_json object = toJson(record);
      object["sharedRuns"] = sharedRuns[record.id];
      print(object);
    }
  } else if (command == "grades") {
    printAll(db.getHadithGrades(parseInteger(p[0], "HADITH_ID")));
  } else if (command == "narrator-counts") {
    printAll(db.getNarratorCollectionCounts(parseInteger(p[0], "ID")));
  } else if (command == "hadith") {
    printOne(db.getHadithById(parseInteger(p[0], "ID")));
  } else if (command == "hadith-by-number") {
    // The hadith number is passed through as text, not parsed as an integer; only the collection
    // id is parsed.
    printOne(db.getHadithByCollectionAndNumber(parseInteger(p[0], "COLLECTION"), p[1]));
  } else if (command == "hadiths-by-ids") {
    std::vector<std::int64_t> ids;
    // Every id is parsed before the query runs, so one bad id fails the whole command with exit 1
    // and prints nothing.
    for (const auto& text : p) ids.push_back(parseInteger(text, "ID"));
    printAll(db.getHadithsByIds(ids));
  } else if (command == "book-hadiths") {
    printAll(db.getHadithsByBook(parseInteger(p[0], "BOOK_ID"), parseInteger(p[1], "OFFSET")));
  } else if (command == "collections") {
    printAll(db.getCollections());
  } else if (command == "books") {
    printAll(db.getBooks(parseInteger(p[0], "COLLECTION")));
  } else if (command == "search-narrators") {
    // The tier is passed through as given; nothing here validates it.
    printAll(db.searchNarrators(p[0], a.textOption("--tier")));
  } else if (command == "narrator") {
    const std::int64_t id = parseInteger(p[0], "ID");
    // An unknown narrator id prints nothing, like the other single look-ups.
    if (auto n = db.getNarratorById(id)) {
      // Two classical critics side by side: Ibn Hajar's verdict is gradeAr, al-Dhahabi's
      // (al-Kashif) is here, null where no entry of his book was matched to the man.
      ordered_json out = toJson(*n);
      auto d = db.getNarratorDhahabi(id);
      // The "dhahabi" key is always present; it is null when getNarratorDhahabi returns nothing.
      out["dhahabi"] = d ? ordered_json{{"verdictAr", orNull(d->verdictAr)},
                                        {"kashifNumber", d->kashifNumber},
                                        {"deathHijri", orNull(d->deathHijri)},
                                        {"matchBasis", d->matchBasis}}
                         : ordered_json(nullptr);
      print(out);
    }
  } else if (command == "narrator-hadiths") {
    printAll(db.getNarratorHadiths(parseInteger(p[0], "ID"), a.integerOption("--collection")));
  } else if (command == "teachers") {
    printAll(db.getNarratorTeachers(parseInteger(p[0], "ID")));
  } else if (command == "students") {
    printAll(db.getNarratorStudents(parseInteger(p[0], "ID")));
  } else if (command == "cite") {
    // A missing hadith prints nothing. The citation receives the hadith's grades, and --sanad only
    // switches includeSanad on.
    if (auto hadith = db.getHadithById(parseInteger(p[0], "HADITH_ID"))) {
      std::cout << nurvel::formatCitation(*hadith, {.includeSanad = a.options.count("--sanad") != 0},
                                          db.getHadithGrades(hadith->id))
                << '\n';
    }
  } else if (command == "tree") {
    printOne(db.getIsnadTree(parseInteger(p[0], "HADITH_ID")));
  } else if (command == "dictionaries") {
    printAll(db.getDictionaries());
  } else if (command == "letters") {
    printAll(db.getDictionaryLetters(a.integerOption("--dictionary")));
  } else if (command == "letter-entries") {
    // Without --offset the listing starts at 0.
    printAll(db.getDictionaryEntriesByLetter(p[0], a.integerOption("--dictionary"),
                                             a.integerOption("--offset").value_or(0)));
  } else if (command == "search-dictionary") {
    printAll(db.searchDictionary(p[0], a.integerOption("--dictionary")));
  }
  return 0;
}

// Carriage returns and newlines become spaces, so an error message stays on the one stderr line
// the tool promises.
std::string oneLine(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

}  // namespace

// Exit 0 on success, 2 for InvalidChoice, and 1 for any other exception or a failed write.
int main(int argc, char** argv) {
  try {
    const int status = run(argc, argv);
    // Write errors on stdout may only surface once buffered output is flushed, so the stream state
    // is checked after the flush.
    std::cout.flush();
    if (!std::cout) {
      std::cerr << "nurvel-query: cannot write the output\n";
      return 1;
    }
    return status;
  } catch (const InvalidChoice& e) {
    // Flushing first puts any records already printed on stdout out before the error line on
    // stderr.
    std::cout.flush();
    std::cerr << "nurvel-query: " << oneLine(e.what()) << '\n';
    return 2;
  } catch (const std::exception& e) {
    std::cout.flush();
    std::cerr << "nurvel-query: " << oneLine(e.what()) << '\n';
    return 1;
  }
}
