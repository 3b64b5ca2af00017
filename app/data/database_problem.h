#pragma once
// What the user is told when a database call fails while the program runs: a title and a plain
// Arabic explanation chosen by the kind of failure, the technical message for reference, and
// whether a fresh copy of the database (the repair) is the cure.
#include <exception>
#include <string>

namespace nurvel {

struct DatabaseProblem {
  enum class Kind {
    damaged,      // the working copy's pages cannot be read (malformed, cut short, not a database)
    badRow,       // a stored value of the wrong type or a stored tree that breaks its format
    other,        // anything else SQLite or the program reported
  };
  Kind kind = Kind::other;
  std::string titleAr;
  std::string explanationAr;
  std::string detail;  // the error's own description, shown small and left to right
  // The repair (a fresh copy of the asset) can cure it: false for failures that do not come
  // from the database (anything but SQLite's errors and the stored rows' format errors).
  bool repairable = true;
};

inline constexpr const char* kDatabaseDamagedTitle = "قاعدة البيانات تالفة";
inline constexpr const char* kDatabaseDamagedText =
    "تعذّرت قراءة جزء من قاعدة بيانات الحديث المحفوظة على هذا الجهاز. يعيد الإصلاح نسخها سليمة من ملفات "
    "التطبيق، ولا تُمسّ إعداداتك ولا علاماتك المرجعية.";
inline constexpr const char* kDatabaseBadRowTitle = "تعذّر عرض هذه البيانات";
inline constexpr const char* kDatabaseBadRowText =
    "في هذا الجزء من قاعدة البيانات قيمة ليست بالصيغة المتوقعة، فلم يُعرض. بقية الأقسام تعمل كالمعتاد، "
    "ويمكن إعادة نسخ قاعدة البيانات من ملفات التطبيق.";
inline constexpr const char* kDatabaseOtherTitle = "تعذّر تنفيذ الطلب على قاعدة البيانات";
inline constexpr const char* kDatabaseOtherText =
    "حدث خطأ أثناء القراءة من قاعدة البيانات. أعد المحاولة، وإن تكرر الخطأ فأصلح قاعدة البيانات.";
inline constexpr const char* kDatabaseRepairLabel = "إصلاح قاعدة البيانات";

// Classifies the exception (sqlite::Error, IsnadTreeFormatError, a tree the geometry refuses,
// or anything else). Never throws.
DatabaseProblem describeDatabaseProblem(std::exception_ptr error) noexcept;

}  // namespace nurvel
