#pragma once
// The keyboard shortcuts and the mouse's back button, the same on every page of the window:
// they are taken from the top-level window, so they work whatever has the focus (or nothing
// does) and on pushed pages as on the shell.
//
//   Control+K, Meta+K, Control+F      search (back to the shell, the cursor in the search field)
//   Escape, Alt+Left, BackSpace,      back (BackSpace and Escape only when the focused control
//   the mouse's back button             has no use for them, such as a text field)
//   Control+plus / minus / 0           reading size larger / smaller / default
//   Control+B                          bookmarks
//   F1, Control+?                      this list, in a shortcuts window
#include <gdk/gdk.h>
#include <gtkmm/window.h>

#include "ui/app_context.h"

namespace nurvel::ui {

class HomeShell;

enum class ShortcutAction { none, search, back, fontLarger, fontSmaller, fontDefault, bookmarks, help };

// What a key does, before the focused control has seen it (`handledByFocus` false) or after it
// let the key pass (true). `keyval` is the key in the first keyboard layout (the Latin one
// where there is one), so Control+K also works with an Arabic layout active.
ShortcutAction shortcutFor(guint keyval, GdkModifierType state, bool handledByFocus);

class AppShortcuts {
 public:
  AppShortcuts(UiContext& ctx, HomeShell& shell);
  ~AppShortcuts();
  AppShortcuts(const AppShortcuts&) = delete;
  AppShortcuts& operator=(const AppShortcuts&) = delete;

  // Starts listening on `window` (again on another window after a move; once is enough).
  void attach(Gtk::Window& window);
  // Runs an action as the keys would.
  void run(ShortcutAction action);
  // The shortcuts window (F1), once it has been opened.
  Gtk::Window* helpWindow() const { return help_; }

 private:
  bool onKey(GdkEventKey* event, bool handledByFocus);
  bool onButton(GdkEventButton* event);
  void back();
  void showHelp();

  UiContext& ctx_;
  HomeShell& shell_;
  Gtk::Window* window_ = nullptr;
  Gtk::Window* help_ = nullptr;
  sigc::connection keyBefore_;
  sigc::connection keyAfter_;
  sigc::connection button_;
};

}  // namespace nurvel::ui
