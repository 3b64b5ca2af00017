/*
 * Builds the screen shown when a database call fails, and the page that hosts it.
 * DatabaseErrorView lays out an icon, three wrapped labels and a repair button once. Its
 * showProblem fills them from a DatabaseProblem and stores the callback the button runs.
 * DatabaseErrorPage puts one view in its body and hands it the action that repairActionOf derives
 * from the UI context. noteDatabaseProblem classifies an exception and reports it to the context
 * before the caller shows the result.
 */
#include "ui/widgets/database_error_view.h"

namespace nurvel::ui {

namespace {
// Paths and SQLite's messages read left to right inside the right-to-left page.
constexpr const char* kLeftToRightMark = "\u200E";
}  // namespace

DatabaseErrorView::DatabaseErrorView() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12) {
  get_style_context()->add_class("database-error");
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
  set_margin_top(40);
  set_margin_bottom(40);
  set_margin_start(24);
  set_margin_end(24);
  icon_.set_from_icon_name("dialog-error-symbolic", Gtk::ICON_SIZE_DIALOG);
  icon_.set_pixel_size(48);
  icon_.get_style_context()->add_class("error-icon");
  title_.get_style_context()->add_class("error-title");
  explanation_.get_style_context()->add_class("error-text");
  detail_.get_style_context()->add_class("error-detail");
  for (Gtk::Label* label : {&title_, &explanation_, &detail_}) {
    label->set_justify(Gtk::JUSTIFY_CENTER);
    label->set_line_wrap(true);
    label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    label->set_max_width_chars(60);
  }
  // Forced left to right so technical text keeps its order; showProblem also prefixes a
  // left-to-right mark.
  detail_.set_direction(Gtk::TEXT_DIR_LTR);
  detail_.set_selectable(true);
  // Selectable so the message can be copied, but left out of keyboard focus.
  detail_.set_can_focus(false);
  detail_.set_opacity(0.7);
  repair_.set_label(kDatabaseRepairLabel);
  repair_.get_style_context()->add_class("filled-button");
  repair_.set_halign(Gtk::ALIGN_CENTER);
  // The callback may be empty, so it is checked at click time.
  repair_.signal_clicked().connect([this]() {
    if (onRepair_) onRepair_();
  });
  pack_start(icon_, Gtk::PACK_SHRINK);
  pack_start(title_, Gtk::PACK_SHRINK);
  pack_start(explanation_, Gtk::PACK_SHRINK);
  pack_start(detail_, Gtk::PACK_SHRINK);
  pack_start(repair_, Gtk::PACK_SHRINK);
  show_all();
}

void DatabaseErrorView::showProblem(const DatabaseProblem& problem, std::function<void()> repair) {
  problem_ = problem;
  onRepair_ = std::move(repair);
  title_.set_text(problem.titleAr);
  explanation_.set_text(problem.explanationAr);
  detail_.set_text(kLeftToRightMark + problem.detail);
  // Shown only when the problem is repairable and a callback exists; otherwise a click would do
  // nothing.
  repair_.set_visible(problem.repairable && static_cast<bool>(onRepair_));
  // Screen readers announce the failure as one message.
  get_accessible()->set_name(problem.titleAr);
}

DatabaseErrorPage::DatabaseErrorPage(UiContext& ctx, const DatabaseProblem& problem) : Page(ctx, kTitle) {
  view_.set_vexpand(true);
  body().pack_start(view_, Gtk::PACK_EXPAND_WIDGET);
  showProblem(problem);
}

void DatabaseErrorPage::showProblem(const DatabaseProblem& problem) { view_.showProblem(problem, repairActionOf(ctx())); }

std::function<void()> repairActionOf(UiContext& ctx) {
  if (!ctx.repairDatabase) return {};
  // Captures the context by pointer, so the context must outlive the returned action. It calls
  // whatever repairDatabase holds when clicked.
  return [c = &ctx]() { c->repairDatabase(); };
}

DatabaseProblem noteDatabaseProblem(UiContext& ctx, std::exception_ptr error) {
  DatabaseProblem problem = describeDatabaseProblem(error);
  if (ctx.databaseFailed) ctx.databaseFailed(problem);
  return problem;
}

}  // namespace nurvel::ui
