/*
 * Builds each page as an app bar over a snack host that wraps the body, and keeps the window's
 * page stack. Navigator holds its pages in a vector that owns them while the Gtk::Stack only
 * displays them. A pop moves the page into a retired list that an idle callback empties, so a page
 * outlives its own removal until control returns to the main loop. writeSettingFrom reports a
 * refused preferences write by finding the enclosing Page.
 */
#include "ui/navigator.h"

#include <glibmm/main.h>
#include <gtkmm/adjustment.h>

#include "core/app_settings.h"
#include "core/preferences_store.h"

namespace nurvel::ui {

Page::Page(UiContext& ctx, const Glib::ustring& title)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), ctx_(ctx), body_(Gtk::ORIENTATION_VERTICAL, 0) {
  get_style_context()->add_class("page");
  appBar_.setTitle(title);
  pack_start(appBar_, Gtk::PACK_SHRINK);
  body_.get_style_context()->add_class("page-body");
  body_.set_hexpand(true);
  body_.set_vexpand(true);
  snackHost_.add(body_);
  pack_start(snackHost_, Gtk::PACK_EXPAND_WIDGET);
  // The watch calls back through the virtual onSettingsChanged, so a subclass's override receives
  // the notices.
  settingsWatch_.watch(ctx.settings, [this]() { onSettingsChanged(); });
  show_all();
}

Page::~Page() = default;

void Page::showSnack(const Glib::ustring& text, std::chrono::milliseconds duration) {
  snackHost_.showSnack(text, duration);
}

void Page::trackScroll(Gtk::ScrolledWindow& scroller) {
  auto adj = scroller.get_vadjustment();
  // Any offset past half a unit counts as scrolled; the lambda holds `adj`, keeping the adjustment
  // alive as long as the connection.
  adj->signal_value_changed().connect([this, adj]() { appBar_.setScrolledUnder(adj->get_value() > 0.5); });
}

Navigator::Navigator() {
  set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
  // Non-homogeneous sizing lets the stack follow the visible page instead of the largest page kept
  // below it.
  set_hhomogeneous(false);
  set_vhomogeneous(false);
  get_style_context()->add_class("navigator");
}

Navigator::~Navigator() {
  // The idle reaper is disconnected first so it cannot run against a destroyed navigator; live
  // pages go before retired ones.
  reaper_.disconnect();
  clear();
  retired_.clear();
}

void Navigator::push(std::unique_ptr<Page> page) {
  Page& p = *page;
  // Only the first page (the home shell) has no back action.
  if (!pages_.empty()) p.appBar().setBackAction([this]() { pop(); });
  pages_.push_back(std::move(page));
  add(p);
  p.show();
  set_visible_child(p);
  changed_.emit();
}

void Navigator::pop() {
  if (pages_.size() <= 1) return;
  auto page = std::move(pages_.back());
  pages_.pop_back();
  set_visible_child(*pages_.back());
  // The new top is made visible before the old one leaves the stack.
  remove(*page);
  retired_.push_back(std::move(page));
  // One idle connection serves every pop in the same main-loop turn: two quick pops retire two
  // pages, both freed together.
  if (!reaper_.connected()) {
    reaper_ = Glib::signal_idle().connect([this]() {
      retired_.clear();
      // Returning false ends the idle source, so the next pop connects a fresh one.
      return false;
    });
  }
  changed_.emit();
}

void Navigator::clear() {
  // Unlike pop, pages are destroyed at once here and no change signal is emitted.
  while (!pages_.empty()) {
    auto page = std::move(pages_.back());
    pages_.pop_back();
    remove(*page);
  }
}

void writeSettingFrom(Gtk::Widget& from, const std::function<void()>& write) {
  try {
    write();
  } catch (const PreferencesWriteError&) {
    // The settings watches rebuild on the next idle, so `from` is still in its page here. The
    // app bar lies beside the page's snack host, not inside it: look for the page.
    for (Gtk::Widget* w = &from; w != nullptr; w = w->get_parent()) {
      if (auto* page = dynamic_cast<Page*>(w)) {
        page->showSnack(kSettingNotSavedText);
        return;
      }
    }
    // No Page ancestor was found, so the widget's own snack lookup is used.
    showSnackFrom(from, kSettingNotSavedText);
  }
}

}  // namespace nurvel::ui
