#pragma once
// Shown in place of results when a database call fails: an icon, the Arabic title and
// explanation of the failure (DatabaseProblem), the technical message in small left-to-right
// text, and the repair button when a fresh copy of the database can cure it.
#include <exception>
#include <functional>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include "data/database_problem.h"
#include "ui/navigator.h"

namespace nurvel::ui {

class DatabaseErrorView : public Gtk::Box {
 public:
  DatabaseErrorView();

  // Shows `problem`; the repair button runs `repair` (hidden when it is empty or the problem
  // is not one a fresh copy cures).
  void showProblem(const DatabaseProblem& problem, std::function<void()> repair);

  const DatabaseProblem& problem() const { return problem_; }
  Gtk::Label& titleLabel() { return title_; }
  Gtk::Label& explanationLabel() { return explanation_; }
  Gtk::Label& detailLabel() { return detail_; }
  Gtk::Button& repairButton() { return repair_; }

 private:
  DatabaseProblem problem_;
  std::function<void()> onRepair_;
  Gtk::Image icon_;
  Gtk::Label title_;
  Gtk::Label explanation_;
  Gtk::Label detail_;
  Gtk::Button repair_;
};

// The page pushed when a database call made while opening or acting on a page fails (the
// failure reached the main loop): the same view under an app bar with the back button.
class DatabaseErrorPage : public Page {
 public:
  static constexpr const char* kTitle = "خطأ في قاعدة البيانات";
  DatabaseErrorPage(UiContext& ctx, const DatabaseProblem& problem);
  void showProblem(const DatabaseProblem& problem);
  DatabaseErrorView& view() { return view_; }

 private:
  DatabaseErrorView view_;
};

// What the repair button of a view runs in `ctx` (empty where no root can repair).
std::function<void()> repairActionOf(UiContext& ctx);

// For catch blocks at the screens' boundaries: classifies the current exception, tells the
// context (which records damage for the next start) and returns what to show.
DatabaseProblem noteDatabaseProblem(UiContext& ctx, std::exception_ptr error);

}  // namespace nurvel::ui
