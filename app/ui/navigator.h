#pragma once
// The page stack of the window. The home shell is the first page; every other page is pushed
// on top and left with its app bar's back button. Pages below the top stay alive (and keep
// their scroll positions and fields) until the pages above them are popped.
//
// A page is a vertical box: its AppBar, then its body inside a SnackBarHost (the overlay that
// shows transient messages at the bottom of the page).
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include <glibmm/ustring.h>
#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stack.h>

#include "ui/app_context.h"
#include "ui/settings_watch.h"
#include "ui/widgets/app_bar.h"
#include "ui/widgets/snack_bar.h"

namespace nurvel::ui {

class Page : public Gtk::Box {
 public:
  Page(UiContext& ctx, const Glib::ustring& title);
  ~Page() override;

  UiContext& ctx() { return ctx_; }

  void setTitle(const Glib::ustring& title) { appBar_.setTitle(title); }
  Glib::ustring title() const { return appBar_.title(); }
  AppBar& appBar() { return appBar_; }
  // Actions are laid out in the order added, from the start side of the app bar's action area.
  void addAction(Gtk::Widget& action) { appBar_.addAction(action); }

  // Where the page puts its content (a vertical box that fills the page below the app bar).
  Gtk::Box& body() { return body_; }

  // A transient message at the bottom of this page (4 seconds unless told otherwise).
  void showSnack(const Glib::ustring& text, std::chrono::milliseconds duration = kSnackDuration);
  SnackBarHost& snackHost() { return snackHost_; }

  // Gives the app bar its raised look while `scroller` is scrolled away from the top.
  void trackScroll(Gtk::ScrolledWindow& scroller);

 protected:
  // Called (deferred to the next idle, coalesced) whenever the settings store notifies while
  // the page lives: rebuild what shows hadith or lexicon text, font sizes, bookmarks. Pages
  // that do not override it ignore the notices.
  virtual void onSettingsChanged() {}

 private:
  friend class Navigator;
  UiContext& ctx_;
  AppBar appBar_;
  SnackBarHost snackHost_;
  Gtk::Box body_;
  SettingsWatch settingsWatch_;
};

// Runs `write` (an AppSettings writer); when the preferences file refuses it, tells the user
// with a snack bar on the page around `from` (app bar buttons included).
void writeSettingFrom(Gtk::Widget& from, const std::function<void()>& write);

class Navigator : public Gtk::Stack {
 public:
  Navigator();
  ~Navigator() override;

  // Puts `page` on top and shows it. Pages after the first get a back button that pops them.
  void push(std::unique_ptr<Page> page);
  // Removes the top page (never the first one). The page is destroyed on the next idle, so a
  // page may pop itself from one of its own signal handlers.
  void pop();
  // Removes every page (the root going away).
  void clear();

  std::size_t depth() const { return pages_.size(); }
  Page* top() const { return pages_.empty() ? nullptr : pages_.back().get(); }
  Page* pageAt(std::size_t index) const { return pages_.at(index).get(); }

  // Emitted after a push or a pop.
  sigc::signal<void()>& signalChanged() { return changed_; }

 private:
  std::vector<std::unique_ptr<Page>> pages_;
  std::vector<std::unique_ptr<Page>> retired_;
  sigc::connection reaper_;
  sigc::signal<void()> changed_;
};

}  // namespace nurvel::ui
