// nurvel-query, the real binary, against the fixture database: every command answers, the
// output is one JSON object per line with the record field names, and errors are one line on
// stderr with exit status 1.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "support.h"

namespace nurvel {
namespace {

using json = nlohmann::ordered_json;
using testsupport::TempDir;

// Holds one run of the tool: status stays -1 when the child did not exit normally, and out and err
// are the full captured streams.
struct Result {
  int status = -1;
  std::string out;
  std::string err;
  // Splits stdout at newlines; a final newline adds no empty last line, so the line count equals
  // the record count.
  std::vector<std::string> lines() const {
    std::vector<std::string> result;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
  }
  // Parses each line as one JSON document; nlohmann::json::parse throws on any line that is not
  // JSON, so only commands that print JSON may use this.
  std::vector<json> objects() const {
    std::vector<json> result;
    for (const auto& line : lines()) result.push_back(json::parse(line));
    return result;
  }
};

// Runs nurvel-query with `args` (no shell involved), NURVEL_DB set to `envDb` when given.
Result runTool(const std::vector<std::string>& args, const std::optional<std::string>& envDb = std::nullopt) {
  // One directory serves every call: O_TRUNC empties out and err each time, and calls never
  // overlap because each one waits for its child.
  static TempDir dir;
  const auto outPath = dir / "out";
  const auto errPath = dir / "err";
  // The child sends stdout and stderr to files before exec, so the parent can simply wait and read
  // them afterwards, with no pipe to drain.
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(out, 1);
    ::dup2(err, 2);
    // NURVEL_DB is cleared when not given, so a value set in the test environment cannot leak into
    // cases that expect it absent.
    if (envDb) {
      ::setenv("NURVEL_DB", envDb->c_str(), 1);
    } else {
      ::unsetenv("NURVEL_DB");
    }
    std::vector<char*> argv;
    // execv takes non-const char pointers, hence the writable copies of the program path and
    // arguments, which stay alive until exec.
    std::string program = NURVEL_QUERY_BINARY;
    argv.push_back(program.data());
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    // execv requires argv to end with a null pointer.
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  Result r;
  // -1 marks death by a signal, which no case expects.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = testsupport::readFile(outPath);
  r.err = testsupport::readFile(errPath);
  return r;
}

// Adds --db with the fixture path before the command; args is taken by value, so the caller's list
// is left untouched.
Result query(std::vector<std::string> args) {
  args.insert(args.begin(), {"--db", testsupport::fixturePath().string()});
  return runTool(args);
}

// Key lists are in output order: keysOf compares names in sequence, so a reordered field fails the
// test.
const std::vector<std::string> kHadithKeys = {"id", "collectionId", "collectionSlug", "collectionTitleAr", "bookTitleAr",
                                              "hadithNumber", "sanadAr", "matnAr", "primaryCompanionId",
                                              "primaryCompanionNameAr", "sourceCitationAr", "linkedSahihHadithId", "babAr",
                                              "formattedReference"};
const std::vector<std::string> kNarratorKeys = {
    "id", "nameAr", "displayNameAr", "shuhraAr", "kunyaAr", "nasabAr", "laqabAr", "tabaqaAr", "birthHijri",
    "deathHijri", "cityAr", "gradeAr", "gradeTier", "bioAr", "hadithCountTotal", "hadithCountBukhari",
    "hadithCountMuslim", "hadithCountRiyad"};
// Single-narrator output is the search record plus "dhahabi" at the end.
std::vector<std::string> narratorDetailKeys() {
  auto keys = kNarratorKeys;
  keys.push_back("dhahabi");
  return keys;
}
// Defined after kNarratorKeys in the same file, so that list is already built when this copy is
// made.
const std::vector<std::string> kNarratorDetailKeys = narratorDetailKeys();

// ordered_json keeps members in parsed order, so these are the keys in the order the tool printed
// them.
std::vector<std::string> keysOf(const json& object) {
  std::vector<std::string> keys;
  for (const auto& item : object.items()) keys.push_back(item.key());
  return keys;
}

// Each case must exit 0 with empty stderr, print the expected number of lines, and give its first
// object exactly the listed keys.
TEST(QueryTool, EveryCommandAnswers) {
  struct Case {
    std::vector<std::string> args;
    std::size_t lines;
    std::vector<std::string> keys;  // of the first object; empty for plain lines
  };
  // Line counts are answers for the fixture: for example, hadiths-by-ids 30 5 30 prints 2 lines,
  // so a repeated id appears once.
  const std::vector<Case> cases = {
      {{"search-hadiths", "الصلاة"}, 60, kHadithKeys},
      {{"search-hadiths", "الصلاة", "--collection", "2"}, 10, kHadithKeys},
      {{"hadith", "1"}, 1, kHadithKeys},
      {{"hadith-by-number", "2", "07"}, 1, kHadithKeys},
      {{"hadiths-by-ids", "30", "5", "30"}, 2, kHadithKeys},
      {{"book-hadiths", "5", "60"}, 30, kHadithKeys},
      {{"collections"}, 5, {"id", "titleAr", "authorAr", "authorDeathHijri", "hasFullIsnad", "hadithCount", "bookCount"}},
      {{"grades", "300"}, 2, {"scholarOrder", "scholarAr", "scholarSource", "gradeAr", "gradeSource", "gradeClass"}},
      {{"narrator-counts", "12"}, 5, {"collectionId", "collectionSlug", "collectionTitleAr", "hadithCount"}},
      {{"books", "1"}, 3, {"id", "bookNumber", "titleAr", "hadithCount", "firstHadithNumber", "lastHadithNumber"}},
      {{"search-narrators", "عمر"}, 3, kNarratorKeys},
      {{"search-narrators", "", "--tier", "weak"}, 31, kNarratorKeys},
      {{"narrator", "1"}, 1, kNarratorDetailKeys},
      {{"narrator-hadiths", "2"}, 80, kHadithKeys},
      {{"narrator-hadiths", "2", "--collection", "2"}, 11, kHadithKeys},
      {{"teachers", "3"}, 3, {"id", "displayNameAr", "occurrenceCount"}},
      {{"students", "2"}, 40, {"id", "displayNameAr", "occurrenceCount"}},
      {{"tree", "1"}, 1, {"hadithId", "nodeCount", "chainCount", "maxDepth", "nodes", "edges"}},
      {{"dictionaries"}, 3, {"id", "slug", "titleAr", "authorAr", "authorDeathHijri", "descriptionAr", "entryCount"}},
      {{"letters"}, 9, {"letter", "count"}},
      {{"letters", "--dictionary", "3"}, 3, {"letter", "count"}},
      {{"letter-entries", "ق", "--dictionary", "1", "--offset", "60"}, 10,
       {"id", "dictionarySlug", "dictionaryTitleAr", "letterAr", "headwordAr", "rootAr", "definitionAr"}},
      {{"letter-entries", "ك"}, 2, {"id", "dictionarySlug", "dictionaryTitleAr", "letterAr", "headwordAr", "rootAr", "definitionAr"}},
      {{"search-dictionary", "والكتاب"}, 2, {"id", "dictionarySlug", "dictionaryTitleAr", "letterAr", "headwordAr", "rootAr", "definitionAr"}},
      {{"search-dictionary", "بالخير", "--dictionary", "2"}, 2, {"id", "dictionarySlug", "dictionaryTitleAr", "letterAr", "headwordAr", "rootAr", "definitionAr"}},
      {{"highlight", "قال رسول الله، صلى الله", "الله"}, 9, {"text", "highlight"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
    const Result r = query(c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // ASSERT stops the case before objects[0] is read on short or empty output.
    ASSERT_EQ(r.lines().size(), c.lines) << r.out;
    const auto objects = r.objects();
    EXPECT_EQ(keysOf(objects[0]), c.keys);
  }
}

TEST(QueryTool, ValuesAreTheRecordsValues) {
  // Hadith 3 names companion 999, who has no narrator row, so the id is printed while the name is
  // null.
  const auto hadith = query({"hadith", "3"}).objects().at(0);
  EXPECT_EQ(hadith["primaryCompanionId"], 999);
  EXPECT_TRUE(hadith["primaryCompanionNameAr"].is_null());
  EXPECT_TRUE(hadith["sourceCitationAr"].is_null());
  EXPECT_EQ(hadith["formattedReference"], "صحيح البخاري — حديث رقم 8 (كتاب الإيمان)");

  // Arabic is written as UTF-8, never as \u escapes.
  const Result raw = query({"narrator", "1"});
  EXPECT_NE(raw.out.find("عمر بن الخطاب"), std::string::npos);
  EXPECT_EQ(raw.out.find("\\u"), std::string::npos);

  const auto tree = query({"tree", "1"}).objects().at(0);
  // The whole node is compared, so nid must print as the integer 17 and every short key must be
  // present.
  EXPECT_EQ(tree["nodes"][2], json::parse(R"({"id":"c","nid":17,"lbl":"علقمة بن وقاص","t":"thiqah","l":2,"x":0.5,"y":0.4})"));
  EXPECT_TRUE(tree["nodes"][4]["nid"].is_null());
  // An edge with no stored "r" prints it as an empty string, not as null.
  EXPECT_EQ(tree["edges"][1], json::parse(R"({"f":"b","t":"c","r":""})"));

  const auto collections = query({"collections"}).objects();
  // The third collection has no full isnad and an unknown author death year, printed as false and
  // null.
  EXPECT_EQ(collections[2]["hasFullIsnad"], false);
  EXPECT_TRUE(collections[2]["authorDeathHijri"].is_null());

  // The text is cut into five runs; matching ignores the hamza, and the typed word may be cut
  // short, yet each run prints the original spelling.
  const auto runs = query({"highlight", "إنما الأعمال بالنيات", "الاعمال بالني"}).objects();
  ASSERT_EQ(runs.size(), 5u);
  EXPECT_EQ(runs[2], json::parse(R"({"text":"الأعمال","highlight":true})"));
  // The last run is highlighted although the query gave only the start of its word.
  EXPECT_EQ(runs[4]["highlight"], true);
}

// runTool gets no --db and clears NURVEL_DB, so these commands pass only if they open no database.
TEST(QueryTool, TextCommandsPrintPlainLines) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  // Text that normalizes to nothing still prints one empty line; quotes, operators and brackets
  // are stripped from an fts query, and "في ب" gets no star because its last word is one letter,
  // too short to count as a prefix.
  const std::vector<Case> cases = {
      {{"normalize", "أبو هريرة، قال:"}, "ابو هريره قال\n"},
      {{"normalize", "hello"}, "\n"},
      {{"strip", "قـــالَ"}, "قال\n"},
      {{"fts-query", "صلاة"}, "صلاه*\n"},
      {{"fts-query", "صلاة", "--no-prefix"}, "صلاه\n"},
      {{"fts-query", "\"OR\" (NEAR)"}, "\n"},
      {{"fts-query", "في ب"}, "في ب\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[1]);
    // The text commands need no database.
    const Result r = runTool(c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
  }
}

TEST(QueryTool, CitePrintsThePastedText) {
  const Result plain = query({"cite", "1"});
  EXPECT_EQ(plain.status, 0) << plain.err;
  // rfind at position 0 is a starts-with test: the citation opens with the quoted matn.
  EXPECT_EQ(plain.out.rfind("«إِنَّمَا الأَعْمَالُ بِالنِّيَّاتِ، ", 0), 0u) << plain.out;
  EXPECT_NE(plain.out.find("\nرواه البخاري في صحيحه، كتاب بدء الوحي، رقم 1، عن عمر بن الخطاب\n"), std::string::npos)
      << plain.out;
  const Result withSanad = query({"cite", "1", "--sanad"});
  // With --sanad the text opens with the chain instead.
  EXPECT_EQ(withSanad.out.rfind("حَدَّثَنَا الْحُمَيْدِيُّ", 0), 0u) << withSanad.out;
  // An unknown id prints nothing.
  EXPECT_EQ(query({"cite", "424242"}).out, "");
  // Every verdict on the hadith, as the hadith page copies it.
  EXPECT_NE(query({"cite", "300"}).out.find("\nقال الألباني: صحيح، وقال شعيب الأرناؤوط: إسناده صحيح\n"),
            std::string::npos);
}

TEST(QueryTool, FindHadithsSaysWhichKindEachResultIs) {
  // Arabic-Indic digits after a collection name are read as a reference number, which resolves to
  // id 9 of kind "reference".
  const Result reference = query({"find-hadiths", "مسلم ٣٥"});
  EXPECT_EQ(reference.status, 0) << reference.err;
  const auto found = reference.objects();
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(found[0]["id"], 9);
  EXPECT_EQ(found[0]["matchKind"], "reference");
  // Results are hadith records with matchKind appended as the last key.
  std::vector<std::string> keys = kHadithKeys;
  keys.push_back("matchKind");
  EXPECT_EQ(keysOf(found[0]), keys);

  std::vector<std::pair<std::int64_t, std::string>> close;
  for (const auto& o : query({"find-hadiths", "الحياء شعبة"}).objects()) close.emplace_back(o["id"], o["matchKind"]);
  // Text matches come back as "close", with 30 before 9.
  EXPECT_EQ(close, (std::vector<std::pair<std::int64_t, std::string>>{{30, "close"}, {9, "close"}}));
  // Restricted to collection 2, only one of the two is left.
  EXPECT_EQ(query({"find-hadiths", "الحياء شعبة", "--collection", "2"}).lines().size(), 1u);
  EXPECT_EQ(query({"find-hadiths", "إنما الأعمال"}).objects().at(0)["matchKind"], "exact");
  // The grade filter, and the lead verdict of a graded hadith.
  const auto weak = query({"find-hadiths", "أريكته", "--grade", "daif"}).objects();
  ASSERT_EQ(weak.size(), 1u);
  EXPECT_EQ(weak[0]["id"], 301);
  EXPECT_EQ(weak[0]["leadGrade"]["scholarAr"], "الألباني");
  EXPECT_EQ(weak[0]["leadGrade"]["gradeClass"], "daif");
  // The weak hadith is dropped under the sahih filter, which leaves no output.
  EXPECT_EQ(query({"find-hadiths", "أريكته", "--grade", "sahih"}).out, "");
  // A filter the database has no such value for is refused with status 2; a grade where no
  // verdict stands is said so.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"find-hadiths", "الحياء", "--grade", "strong"},
        {"find-hadiths", "الحياء", "--collection", "42"}}) {
    const Result refused = query(args);
    // An unknown filter value exits 2, prints nothing, and names the value on stderr; this is
    // separate from the one-line errors with status 1.
    EXPECT_EQ(refused.status, 2) << args.back();
    EXPECT_EQ(refused.out, "");
    EXPECT_NE(refused.err.find(args.back()), std::string::npos) << refused.err;
  }
  // Collection 1 has no verdicts here, so the grade filter is noted on stderr while the run still
  // succeeds.
  const Result ungraded = query({"find-hadiths", "الحياء", "--collection", "1", "--grade", "sahih"});
  EXPECT_EQ(ungraded.status, 0);
  EXPECT_NE(ungraded.err.find("no verdicts"), std::string::npos) << ungraded.err;
  // A number the collection lacks is said on stderr, its neighbours on stdout.
  const Result missing = query({"find-hadiths", "البخاري 5"});
  EXPECT_EQ(missing.err, "ليس في صحيح البخاري حديث برقم 5؛ أقرب الأرقام إليه: 2، 8\n");
  EXPECT_EQ(missing.objects().at(0)["matchKind"], "nearby");

  // Hadith 30 shares four runs with hadith 9 and with nothing else.
  const auto places = query({"parallels", "30"}).objects();
  ASSERT_EQ(places.size(), 1u);
  EXPECT_EQ(places[0]["id"], 9);
  EXPECT_EQ(places[0]["sharedRuns"], 4);
  // A hadith with no parallel prints nothing; a non-numeric id is an error with status 1.
  EXPECT_EQ(query({"parallels", "2"}).out, "");
  EXPECT_EQ(query({"parallels", "x"}).status, 1);
}

// An absent record, an empty search or a blank number must succeed silently: status 0 and no
// output on either stream.
TEST(QueryTool, NothingFoundPrintsNothing) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"hadith", "123456"}, {"hadith-by-number", "1", "   "}, {"narrator", "999"},
        {"tree", "3"}, {"search-hadiths", "زززز"}, {"search-hadiths", "hello"}, {"teachers", "999"},
        {"letter-entries", "ظ"}, {"hadiths-by-ids", "999999"}, {"books", "42"}, {"grades", "1"},
        {"narrator-counts", "14"}}) {
    SCOPED_TRACE(args[0]);
    const Result r = query(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
  }
}

TEST(QueryTool, TheDatabaseMayComeFromTheEnvironment) {
  // Here the path comes only from NURVEL_DB.
  const Result r = runTool({"collections"}, testsupport::fixturePath().string());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.lines().size(), 5u);
  // --db wins over NURVEL_DB.
  const Result both = runTool({"--db", testsupport::fixturePath().string(), "collections"}, "/nonexistent.sqlite");
  EXPECT_EQ(both.status, 0) << both.err;
}

TEST(QueryTool, ErrorsAreOneLineOnStderr) {
  TempDir dir;
  testsupport::writeFile(dir / "text.sqlite", "definitely not a database file, just text");
  testsupport::writeFile(dir / "empty.sqlite", "");
  // Opening a FIFO can block until a writer appears; the tool must instead reject it as not a
  // regular file.
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  const std::string broken = dir.path() / "broken.sqlite";
  {
    // A copy of the fixture whose hadith 1 tree has a non-array "nodes", so a format error reaches
    // the tool's output.
    std::filesystem::copy_file(testsupport::fixturePath(), broken);
    sqlite::Connection::openReadWrite(broken).exec(
        "UPDATE hadith_isnad_trees SET tree_json = '{\"nodes\": 5}' WHERE hadith_id = 1");
  }
  struct Case {
    std::vector<std::string> args;
    std::optional<std::string> env;
    const char* fragment;
  };
  const std::string db = testsupport::fixturePath().string();
  // The first case has no --db and NURVEL_DB cleared, so the error must name the variable to set.
  const std::vector<Case> cases = {
      {{"collections"}, std::nullopt, "NURVEL_DB"},
      {{"--db", (dir / "missing.sqlite").string(), "collections"}, std::nullopt, "opening the database"},
      {{"--db", (dir / "text.sqlite").string(), "collections"}, std::nullopt, "file is not a database"},
      // Nothing SQLite would take for an empty database, and nothing that blocks the open.
      {{"--db", (dir / "empty.sqlite").string(), "collections"}, std::nullopt, "file is not a database"},
      {{"--db", "/dev/null", "collections"}, std::nullopt, "not a regular file"},
      {{"--db", (dir / "pipe").string(), "collections"}, std::nullopt, "not a regular file"},
      {{"--db", dir.path().string(), "collections"}, std::nullopt, "not a regular file"},
      {{"--db", broken, "tree", "1"}, std::nullopt, "\"nodes\" is not an array"},
      {{"--db", db, "hadith", "abc"}, std::nullopt, "integer"},
      {{"--db", db, "hadith"}, std::nullopt, "wrong number of arguments"},
      {{"--db", db, "hadith", "1", "2"}, std::nullopt, "wrong number of arguments"},
      {{"--db", db, "frobnicate"}, std::nullopt, "unknown command"},
      {{"--db", db, "search-hadiths", "x", "--tier", "weak"}, std::nullopt, "--tier"},
      {{"--db", db, "search-hadiths", "x", "--collection"}, std::nullopt, "needs a value"},
      {{"--db"}, std::nullopt, "--db needs a path"},
      {{}, std::nullopt, "no command"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.empty() ? std::string("(none)") : c.args.back());
    const Result r = runTool(c.args, c.env);
    // Every case here exits 1 with nothing on stdout.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    ASSERT_FALSE(r.err.empty());
    // The only newline must be the final byte.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;  // exactly one line
    EXPECT_NE(r.err.find(c.fragment), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace nurvel
