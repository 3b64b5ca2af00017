#include "data/database_problem.h"

#include "core/isnad_tree_geometry.h"
#include "data/isnad_tree_decoder.h"
#include "data/sqlite.h"

namespace nurvel {

DatabaseProblem describeDatabaseProblem(std::exception_ptr error) noexcept {
  DatabaseProblem problem;
  try {
    try {
      std::rethrow_exception(error);
    } catch (const sqlite::Error& e) {
      problem.detail = e.what();
      // Code 0: the statement ran but a column held a NULL or a value of another type.
      problem.kind = e.code() == 0 ? DatabaseProblem::Kind::badRow
                                   : sqlite::isDamage(e.code()) ? DatabaseProblem::Kind::damaged
                                                                : DatabaseProblem::Kind::other;
    } catch (const IsnadTreeFormatError& e) {
      problem.detail = e.what();
      problem.kind = DatabaseProblem::Kind::badRow;
    } catch (const isnad::TreeGeometryError& e) {
      problem.detail = e.what();
      problem.kind = DatabaseProblem::Kind::badRow;
    } catch (const std::exception& e) {
      // Not the database's doing: a fresh copy would not help.
      problem.detail = e.what();
      problem.repairable = false;
    } catch (...) {
      problem.detail = "unknown error";
      problem.repairable = false;
    }
  } catch (...) {
    // Copying a message failed (no memory): the generic texts still say enough.
  }
  switch (problem.kind) {
    case DatabaseProblem::Kind::damaged:
      problem.titleAr = kDatabaseDamagedTitle;
      problem.explanationAr = kDatabaseDamagedText;
      break;
    case DatabaseProblem::Kind::badRow:
      problem.titleAr = kDatabaseBadRowTitle;
      problem.explanationAr = kDatabaseBadRowText;
      break;
    case DatabaseProblem::Kind::other:
      problem.titleAr = kDatabaseOtherTitle;
      problem.explanationAr = kDatabaseOtherText;
      break;
  }
  return problem;
}

}  // namespace nurvel
