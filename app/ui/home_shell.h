#pragma once
// The main window content after start-up: the five sections in an indexed stack (all created
// at once and kept alive), a navigation rail on wide windows or a bottom bar on narrow ones,
// and the app-bar actions that hold everywhere (font size, theme, bookmarks). It installs the
// window's keyboard shortcuts (ui/shortcuts.h) once it is in a window.
#include <array>
#include <memory>

#include <gtkmm/aboutdialog.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/overlay.h>
#include <gtkmm/separator.h>
#include <gtkmm/stack.h>

#include "ui/navigator.h"
#include "ui/shortcuts.h"
#include "ui/widgets/focus_node.h"
#include "ui/widgets/font_controls.h"

namespace nurvel::ui {

class HomeShell : public Page {
 public:
  static constexpr int kSectionCount = 5;
  static constexpr int kRailMinWidth = 900;
  static constexpr int kExtendedRailMinWidth = 1120;

  enum class NavLayout { bottomBar, rail, extendedRail };
  static NavLayout layoutForWidth(int width);

  struct SectionInfo {
    const char* title;     // app-bar title
    const char* label;     // navigation label
    const char* iconName;  // icon theme name
  };
  static const std::array<SectionInfo, kSectionCount>& sections();

  explicit HomeShell(UiContext& ctx);
  ~HomeShell() override;

  int currentSection() const { return current_; }
  void selectSection(int index);
  Gtk::Widget& sectionWidget(int index) { return *sections_.at(index); }

  // Shows the search section and, after the next frame, focuses its query field.
  void focusSearch();
  // Pushes the bookmarks page.
  void openBookmarks();
  // Pushes the history page; a search chosen there shows the search section with its text.
  void openHistory();
  void searchFor(const std::string& text);
  // Shows the About window (the app-bar menu's last item).
  void openAbout();
  Gtk::AboutDialog* aboutWindow() const { return about_.get(); }

  FocusNode& searchFocus() { return searchFocus_; }
  AppShortcuts& shortcuts() { return shortcuts_; }
  NavLayout navLayout() const { return layout_; }
  // Applies the layout for a width at once (the shell does this by itself after each resize).
  void applyLayoutForWidth(int width);

  Gtk::Button& themeButton() { return themeButton_; }
  Gtk::Button& bookmarksButton() { return bookmarksButton_; }
  Gtk::Button& historyButton() { return historyButton_; }
  Gtk::Label& bookmarksBadge() { return badge_; }
  Gtk::MenuButton& menuButton() { return menuButton_; }
  Gtk::Menu& menu() { return menu_; }
  FontControlButtons& fontControls() { return fontControls_; }
  Gtk::Box& rail() { return rail_; }
  Gtk::Box& bottomBar() { return bottomBar_; }
  Gtk::Button& railItem(int index) { return *railItems_.at(index); }
  Gtk::Button& bottomBarItem(int index) { return *barItems_.at(index); }

  // The theme button's icon and tooltip word for a mode.
  static const char* themeIconName(AppThemeMode mode);
  static const char* themeWord(AppThemeMode mode);

 protected:
  void onSettingsChanged() override;
  void on_size_allocate(Gtk::Allocation& allocation) override;
  void on_hierarchy_changed(Gtk::Widget* previous) override;

 private:
  Gtk::Button* makeNavItem(int index, bool vertical);
  void updateNavSelection();
  void updateAppBarButtons();
  void disconnectAfterPaint();

  FocusNode searchFocus_;
  int current_ = 0;
  NavLayout layout_ = NavLayout::extendedRail;
  bool layoutApplied_ = false;

  Gtk::Box outer_;
  Gtk::Box row_;
  Gtk::Box rail_;
  Gtk::Separator railDivider_;
  Gtk::Stack stack_;
  Gtk::Box bottomBar_;
  std::array<Gtk::Button*, kSectionCount> railItems_{};
  std::array<Gtk::Label*, kSectionCount> railLabels_{};
  std::array<Gtk::Button*, kSectionCount> barItems_{};
  std::array<std::unique_ptr<Gtk::Widget>, kSectionCount> sections_;

  FontControlButtons fontControls_;
  Gtk::Button themeButton_;
  Gtk::Image themeIcon_;
  Gtk::Button historyButton_;
  Gtk::Image historyIcon_;
  Gtk::Button bookmarksButton_;
  Gtk::Overlay bookmarksOverlay_;
  Gtk::Image bookmarksIcon_;
  Gtk::Label badge_;
  Gtk::MenuButton menuButton_;
  Gtk::Image menuIcon_;
  Gtk::Menu menu_;
  std::unique_ptr<Gtk::AboutDialog> about_;

  sigc::connection layoutIdle_;
  GdkFrameClock* afterPaintClock_ = nullptr;
  gulong afterPaintHandler_ = 0;
  sigc::connection focusIdle_;
  AppShortcuts shortcuts_;
};

}  // namespace nurvel::ui
