#pragma once
// The records the database queries return, and the label tables for grade tiers and catalog
// codes. Records are plain values: a query builds each one once and nobody changes it
// afterwards (screens receive them by const reference or by value).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurvel {

// A named scholar's verdict on a hadith: his name and the verdict in Arabic, both also as the
// source words them, and the class the grade filter reads.
struct HadithGrade {
  std::int64_t scholarOrder = 0;
  std::string scholarAr;
  std::string scholarSource;
  std::string gradeAr;
  std::string gradeSource;
  std::string gradeClass;  // "sahih", "hasan", "daif", "mawdu" or "other"
};

// The compiler's own words after a report (al-Tirmidhi's verdict and remarks), shown under the
// matn and never quoted with it.
struct HadithComment {
  std::string authorAr;
  std::string commentAr;
};

// One hadith with the titles of its collection and book.
struct HadithRecord {
  std::int64_t id = 0;
  std::int64_t collectionId = 0;
  std::string collectionSlug;
  std::string collectionTitleAr;
  std::string bookTitleAr;
  std::string hadithNumber;
  std::string sanadAr;
  std::string matnAr;
  std::optional<std::int64_t> primaryCompanionId;
  // From the narrator-summary cache; absent when the id is absent or names no narrator.
  std::optional<std::string> primaryCompanionNameAr;
  std::optional<std::string> sourceCitationAr;
  std::optional<std::int64_t> linkedSahihHadithId;
  // The bab (chapter heading) the hadith stands under; absent where the source names none.
  std::optional<std::string> babAr;
  // The verdict the card shows (the first of the hadith's named verdicts); absent for a hadith
  // no scholar graded, and for al-Bukhari and Muslim, whose status is the collection's.
  std::optional<HadithGrade> leadGrade;
  // The database holds the chain tree that stands for this hadith (see treeHadithIdFor). Read
  // with the row, so that every place offering the tree agrees with the page that draws it.
  bool hasTree = false;

  // "<collection> — حديث رقم <number> (<book>)", used under copied hadith text.
  std::string formattedReference() const;
};

// The hadith whose stored tree is drawn for `record`, absent when the database has none. A
// hadith pointing to a sahih hadith (Riyad al-Salihin, which keeps no chains of its own) is
// drawn with the tree of that hadith; any other with its own. The same rule, in SQL, decides
// `hasTree` when the row is read.
std::optional<std::int64_t> treeHadithIdFor(const HadithRecord& record);

// One hadith collection.
struct CollectionInfo {
  std::int64_t id = 0;
  std::string slug;
  std::string titleAr;
  std::string authorAr;
  std::optional<std::int64_t> authorDeathHijri;
  bool hasFullIsnad = false;  // true only when the stored value is exactly 1
  std::int64_t hadithCount = 0;
  std::int64_t bookCount = 0;
  // Some of its hadiths carry named verdicts (what the grade filter of the search needs).
  bool hasGrades = false;
};

// How many hadiths of one collection a narrator stands in.
struct NarratorCollectionCount {
  std::int64_t collectionId = 0;
  std::string collectionSlug;
  std::string collectionTitleAr;
  std::int64_t hadithCount = 0;
};

// One book (chapter) of a collection.
struct BookInfo {
  std::int64_t id = 0;
  std::int64_t bookNumber = 0;
  std::string titleAr;
  std::int64_t hadithCount = 0;
  std::optional<std::string> firstHadithNumber;
  std::optional<std::string> lastHadithNumber;
};

// One full narrator row.
struct NarratorRecord {
  std::int64_t id = 0;
  std::string nameAr;
  std::string displayNameAr;
  std::optional<std::string> shuhraAr;
  std::optional<std::string> kunyaAr;
  std::optional<std::string> nasabAr;
  std::optional<std::string> laqabAr;
  std::optional<std::string> tabaqaAr;
  std::optional<std::string> birthHijri;
  std::optional<std::string> deathHijri;
  std::optional<std::string> cityAr;
  std::optional<std::string> gradeAr;
  std::string gradeTier;
  std::optional<std::string> bioAr;
  std::int64_t hadithCountTotal = 0;
  std::int64_t hadithCountBukhari = 0;
  std::int64_t hadithCountMuslim = 0;
  std::int64_t hadithCountRiyad = 0;
};

// What al-Dhahabi says of a narrator in al-Kashif, for a narrator an entry of it was matched to;
// `matchBasis` says on what the match rests ("name, sigla and death year", "name and sigla",
// "name").
struct DhahabiVerdict {
  std::int64_t kashifNumber = 0;
  std::optional<std::string> verdictAr;  // none: al-Dhahabi names his teachers and students only
  std::optional<std::int64_t> deathHijri;
  std::string matchBasis;
};

// The short narrator data kept in memory for the whole run (filled when the database opens).
struct NarratorSummary {
  std::string displayNameAr;
  std::optional<std::string> tabaqaAr;
  std::optional<std::string> deathHijri;
  std::string gradeTier;
};

// How far a narrator's transmission went: his students and the chains through him to them.
struct NarratorReach {
  std::int64_t studentCount = 0;
  std::int64_t chainCount = 0;
};

// One teacher or student of a narrator.
struct NarratorRelation {
  std::int64_t id = 0;
  std::string displayNameAr;
  std::int64_t occurrenceCount = 0;
};

// One node of an isnad tree. `lbl` and `t` are what to show: the cached narrator's name and
// tier when `nid` names a known narrator, otherwise what the stored tree says.
struct IsnadTreeNode {
  std::string id;
  std::optional<std::int64_t> nid;
  std::string lbl;
  std::string t;
  std::int64_t l = 0;
  double x = 0.0;
  double y = 0.0;
};

// One edge of an isnad tree, from node `f` to node `t`, labelled `r` ("" for none).
struct IsnadTreeEdge {
  std::string f;
  std::string t;
  std::string r;
};

// The pre-computed isnad tree of one hadith.
struct IsnadTree {
  std::int64_t hadithId = 0;
  std::int64_t nodeCount = 0;
  std::int64_t chainCount = 0;
  std::int64_t maxDepth = 0;
  std::vector<IsnadTreeNode> nodes;  // in stored order
  std::vector<IsnadTreeEdge> edges;  // in stored order
};

// One source of the database's content and the terms it comes with, as the builder records them.
struct SourceCredit {
  std::int64_t id = 0;
  std::string title;
  std::optional<std::string> edition;
  std::optional<std::string> repository;
  std::optional<std::string> licence;
  std::optional<std::string> usedFor;
};

// One lexicon.
struct DictionaryInfo {
  std::int64_t id = 0;
  std::string slug;
  std::string titleAr;
  std::string authorAr;
  std::optional<std::int64_t> authorDeathHijri;
  std::string descriptionAr;
  std::int64_t entryCount = 0;
};

// One lexicon entry with its lexicon's slug and title.
struct DictionaryEntry {
  std::int64_t id = 0;
  std::string dictionarySlug;
  std::string dictionaryTitleAr;
  std::string letterAr;
  std::string headwordAr;
  std::optional<std::string> rootAr;
  std::string definitionAr;
};

// One letter of the lexicon alphabet with its number of entries.
struct DictionaryLetterCount {
  std::string letter;
  std::int64_t count = 0;
};

// Grade tiers: "prophet", "compiler", "sahabi", "thiqah", "saduq", "weak", compared exactly
// (case-sensitive), and "unresolved" for a tree's name that no narrator stands for ("لم يُعرَّف");
// anything else is the undetermined tier "غير محدد" / 0xFF6B7280.
std::string gradeTierLabelAr(const std::string& tier);
std::uint32_t gradeTierColor(const std::string& tier);  // 0xAARRGGBB

// The short name a collection goes by in chips, counts and "where else" links ("البخاري",
// "أبو داود", "الموطأ"); a collection the program does not know by its slug goes by its title.
std::string collectionShortName(const std::string& slug, const std::string& titleAr);

// The grade classes of named verdicts that the search can filter on, in the order the filter
// offers them, with their labels: "sahih" صحيح, "hasan" حسن, "daif" ضعيف, "mawdu" موضوع.
struct GradeClassInfo {
  const char* key;
  const char* labelAr;
};
const std::vector<GradeClassInfo>& filterableGradeClasses();

// Catalog codes to Arabic labels; an unknown code is its own label (compared case-sensitively).
std::string catalogLanguageLabelAr(const std::string& code);
std::string catalogCategoryLabelAr(const std::string& code);

}  // namespace nurvel
