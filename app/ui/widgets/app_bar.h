#pragma once
// The bar at the top of every page: back button (only on pushed pages), the title at the start
// side, and the page's actions at the end side. CSS class "app-bar"; it gains "scrolled-under"
// while the page content is scrolled beneath it (the raised look).
#include <functional>

#include <glibmm/ustring.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

namespace nurvel::ui {

class AppBar : public Gtk::Box {
 public:
  AppBar();

  void setTitle(const Glib::ustring& title) { title_.set_text(title); }
  Glib::ustring title() const { return title_.get_text(); }
  Gtk::Label& titleLabel() { return title_; }

  // Shows the back button; pressing it runs `onBack`.
  void setBackAction(std::function<void()> onBack);
  bool hasBackButton() const { return back_.get_visible(); }
  Gtk::Button& backButton() { return back_; }

  // Actions are laid out in the order added, from the start side of the action area.
  void addAction(Gtk::Widget& action);
  // Takes the actions out of the bar; their owner keeps (or deletes) them.
  void clearActions();
  Gtk::Box& actions() { return actions_; }

  void setScrolledUnder(bool under);

 private:
  Gtk::Button back_;
  Gtk::Label title_;
  Gtk::Box actions_;
  std::function<void()> onBack_;
};

}  // namespace nurvel::ui
