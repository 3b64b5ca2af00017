/*
 * Holds the five section screens in a stack and switches between them with two sets of navigation
 * buttons: a side rail and a bottom bar. The current width decides which set shows, and that
 * choice is applied on an idle after allocation. The app bar carries font controls, a theme
 * button, history and bookmarks buttons that push pages onto the navigator, and a menu with the
 * shortcuts help and the About window. Every settings notice refreshes the theme icon and the
 * bookmark count. Focusing the search field waits for the frame clock's after-paint phase, and the
 * destructor cuts every pending idle and clock handler so that none of them reaches a destroyed
 * shell.
 */
#include "ui/home_shell.h"

#include <gtkmm/entry.h>
#include <string>

#include <gdk/gdkkeysyms.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/window.h>
#include <gdkmm/frameclock.h>
#include <glibmm/main.h>

#include "core/app_settings.h"
#include "core/preferences_store.h"
#include "data/nurvel_db.h"
#include "ui/about_window.h"
#include "ui/bookmarks_screen.h"
#include "ui/history_screen.h"
#include "ui/screens/books_screen.h"
#include "ui/screens/catalog_screen.h"
#include "ui/screens/dictionary_screen.h"
#include "ui/screens/sanad_screen.h"
#include "ui/screens/search_screen.h"
#include "ui/widgets/accessible.h"

namespace nurvel::ui {
namespace {

constexpr const char* kMenuTooltip = "القائمة";
constexpr const char* kShortcutsItem = "اختصارات لوحة المفاتيح";
constexpr const char* kAboutItem = "حول البرنامج";

}  // namespace

// Index i here is section i everywhere: the entry in sections_, the stack child "section<i>", and
// both nav buttons. Each entry holds the app-bar title, the short navigation label and the icon
// name.
const std::array<HomeShell::SectionInfo, HomeShell::kSectionCount>& HomeShell::sections() {
  static const std::array<SectionInfo, kSectionCount> kSections{{
      {"البحث السريع في السنة", "البحث", "system-search-symbolic"},
      {"الكتب والفهارس", "الكتب", "view-dual-symbolic"},
      {"السند والرواة", "السند", "network-wired-symbolic"},
      {"المعجم وغريب الحديث", "المعجم", "accessories-dictionary-symbolic"},
      {"دليل كتب السنة", "الدليل", "view-paged-symbolic"},
  }};
  return kSections;
}

// The widest layout whose minimum the width reaches wins. A width at or above
// kExtendedRailMinWidth gets the labelled rail, one at or above kRailMinWidth gets the icon rail,
// and anything narrower gets the bottom bar.
HomeShell::NavLayout HomeShell::layoutForWidth(int width) {
  if (width >= kExtendedRailMinWidth) return NavLayout::extendedRail;
  if (width >= kRailMinWidth) return NavLayout::rail;
  return NavLayout::bottomBar;
}

// The default branch covers warmPaper and any other mode value, so a name is always returned.
const char* HomeShell::themeIconName(AppThemeMode mode) {
  switch (mode) {
    case AppThemeMode::light: return "weather-clear-symbolic";
    case AppThemeMode::dark: return "weather-clear-night-symbolic";
    case AppThemeMode::warmPaper:
    default: return "accessories-dictionary-symbolic";
  }
}

const char* HomeShell::themeWord(AppThemeMode mode) {
  switch (mode) {
    case AppThemeMode::light: return "فاتح";
    case AppThemeMode::dark: return "داكن";
    case AppThemeMode::warmPaper:
    default: return "ورقي";
  }
}

HomeShell::HomeShell(UiContext& ctx)
    : Page(ctx, sections()[0].title),
      outer_(Gtk::ORIENTATION_VERTICAL, 0),
      row_(Gtk::ORIENTATION_HORIZONTAL, 0),
      rail_(Gtk::ORIENTATION_VERTICAL, 6),
      railDivider_(Gtk::ORIENTATION_VERTICAL),
      bottomBar_(Gtk::ORIENTATION_HORIZONTAL, 0),
      fontControls_(ctx.settings),
      shortcuts_(ctx, *this) {
  get_style_context()->add_class("home-shell");

  // App-bar actions, from the start side: font buttons, theme, bookmarks (then the bar's gap).
  themeButton_.add(themeIcon_);
  themeIcon_.set_pixel_size(20);
  bookmarksIcon_.set_from_icon_name("user-bookmarks-symbolic", Gtk::ICON_SIZE_BUTTON);
  bookmarksIcon_.set_pixel_size(20);
  // Room at the top end corner for the count badge, so it never hides the icon.
  bookmarksIcon_.set_margin_top(7);
  bookmarksIcon_.set_margin_bottom(1);
  bookmarksIcon_.set_margin_start(4);
  bookmarksIcon_.set_margin_end(11);
  bookmarksOverlay_.add(bookmarksIcon_);
  badge_.get_style_context()->add_class("badge");
  badge_.set_halign(Gtk::ALIGN_END);
  badge_.set_valign(Gtk::ALIGN_START);
  bookmarksOverlay_.add_overlay(badge_);
  bookmarksButton_.add(bookmarksOverlay_);
  historyIcon_.set_from_icon_name("document-open-recent-symbolic", Gtk::ICON_SIZE_BUTTON);
  historyIcon_.set_pixel_size(20);
  historyButton_.add(historyIcon_);
  setTooltipAndName(historyButton_, HistoryScreen::kTitle);
  for (auto* b : {&themeButton_, &historyButton_, &bookmarksButton_}) {
    b->set_relief(Gtk::RELIEF_NONE);
    b->set_focus_on_click(false);
    b->set_valign(Gtk::ALIGN_CENTER);
    b->get_style_context()->add_class("icon-button");
  }
  // The click only cycles the mode in the settings. The icon and tooltip change in
  // updateAppBarButtons, which runs on each settings notice.
  themeButton_.signal_clicked().connect(
      [this]() { writeSettingFrom(themeButton_, [this]() { this->ctx().settings.cycleThemeMode(); }); });
  bookmarksButton_.signal_clicked().connect([this]() { openBookmarks(); });
  historyButton_.signal_clicked().connect([this]() { openHistory(); });

  // The menu: what has no button of its own.
  menuIcon_.set_from_icon_name("open-menu-symbolic", Gtk::ICON_SIZE_BUTTON);
  menuIcon_.set_pixel_size(20);
  menuButton_.add(menuIcon_);
  menuButton_.set_relief(Gtk::RELIEF_NONE);
  menuButton_.set_valign(Gtk::ALIGN_CENTER);
  menuButton_.get_style_context()->add_class("icon-button");
  setTooltipAndName(menuButton_, kMenuTooltip);
  // Items are managed, so menu_ owns them.
  auto addItem = [this](const char* text, std::function<void()> action) {
    auto* item = Gtk::make_managed<Gtk::MenuItem>(text);
    item->signal_activate().connect(std::move(action));
    menu_.append(*item);
  };
  addItem(kShortcutsItem, [this]() { shortcuts_.run(ShortcutAction::help); });
  addItem(kAboutItem, [this]() { openAbout(); });
  menu_.show_all();
  menuButton_.set_popup(menu_);

  addAction(fontControls_);
  addAction(themeButton_);
  addAction(historyButton_);
  addAction(bookmarksButton_);
  addAction(menuButton_);
  themeButton_.show_all();
  historyButton_.show_all();
  bookmarksButton_.show_all();
  menuButton_.show_all();
  // Set after the show_all calls, so later show_all calls on parents leave the badge hidden. Only
  // updateAppBarButtons shows it, and only for a non-zero count.
  badge_.set_no_show_all(true);

  // Navigation.
  rail_.get_style_context()->add_class("nav-rail");
  bottomBar_.get_style_context()->add_class("nav-bar");
  bottomBar_.set_homogeneous(true);
  // Each section gets two buttons. The rail's is horizontal, with its label shown only in the
  // extended rail. The bar's is vertical and always labelled. Both select the same section.
  for (int i = 0; i < kSectionCount; ++i) {
    railItems_[i] = makeNavItem(i, false);
    rail_.pack_start(*railItems_[i], Gtk::PACK_SHRINK);
    barItems_[i] = makeNavItem(i, true);
    bottomBar_.pack_start(*barItems_[i], Gtk::PACK_EXPAND_WIDGET);
  }

  // All five sections are built now, so each one's first loading happens at start-up and
  // each keeps its state while another is shown.
  stack_.set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
  stack_.set_hhomogeneous(false);
  stack_.set_vhomogeneous(false);
  stack_.set_hexpand(true);
  stack_.set_vexpand(true);
  // The search screen receives searchFocus_, which is how focusSearch and searchFor later reach
  // its field.
  sections_[0] = makeSearchScreen(ctx, searchFocus_);
  sections_[1] = makeBooksScreen(ctx);
  sections_[2] = makeSanadScreen(ctx);
  sections_[3] = makeDictionaryScreen(ctx, "");
  sections_[4] = makeCatalogScreen(ctx);
  for (int i = 0; i < kSectionCount; ++i) {
    sections_[i]->show();
    stack_.add(*sections_[i], "section" + std::to_string(i));
  }

  row_.pack_start(rail_, Gtk::PACK_SHRINK);
  row_.pack_start(railDivider_, Gtk::PACK_SHRINK);
  row_.pack_start(stack_, Gtk::PACK_EXPAND_WIDGET);
  outer_.pack_start(row_, Gtk::PACK_EXPAND_WIDGET);
  outer_.pack_start(bottomBar_, Gtk::PACK_SHRINK);
  body().pack_start(outer_, Gtk::PACK_EXPAND_WIDGET);
  outer_.show_all();
  // Marked after outer_.show_all so later show_all calls cannot override which bar
  // applyLayoutForWidth made visible.
  for (auto* w : std::initializer_list<Gtk::Widget*>{&rail_, &railDivider_, &bottomBar_}) w->set_no_show_all(true);

  // Some layout is applied straight away for the first frame. Clearing the flag then makes the
  // first allocation schedule its own decision even when it comes to the same layout.
  applyLayoutForWidth(1280);
  layoutApplied_ = false;  // the first allocation decides for real
  selectSection(0);
  updateAppBarButtons();
}

// Drops the pending layout idle, the after-paint handler with its clock reference, and the focus
// idle, since each of these calls back into this object.
HomeShell::~HomeShell() {
  layoutIdle_.disconnect();
  disconnectAfterPaint();
  focusIdle_.disconnect();
  searchFocus_.detach();
  // The sections go before the focus node they may refer to (members die in reverse order,
  // and sections_ is declared after searchFocus_).
}

Gtk::Button* HomeShell::makeNavItem(int index, bool vertical) {
  const auto& info = sections()[index];
  auto* button = Gtk::make_managed<Gtk::Button>();
  button->set_relief(Gtk::RELIEF_NONE);
  button->set_focus_on_click(false);
  button->get_style_context()->add_class("nav-item");
  auto* box = Gtk::make_managed<Gtk::Box>(vertical ? Gtk::ORIENTATION_VERTICAL : Gtk::ORIENTATION_HORIZONTAL,
                                          vertical ? 2 : 10);
  auto* indicator = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
  indicator->get_style_context()->add_class("nav-indicator");
  indicator->set_halign(vertical ? Gtk::ALIGN_CENTER : Gtk::ALIGN_START);
  auto* icon = Gtk::make_managed<Gtk::Image>();
  icon->set_from_icon_name(info.iconName, Gtk::ICON_SIZE_BUTTON);
  icon->set_pixel_size(22);
  indicator->pack_start(*icon, Gtk::PACK_SHRINK);
  box->pack_start(*indicator, Gtk::PACK_SHRINK);
  auto* label = Gtk::make_managed<Gtk::Label>(info.label);
  label->set_xalign(vertical ? 0.5f : 0.0f);
  box->pack_start(*label, Gtk::PACK_SHRINK);
  button->add(*box);
  button->show_all();
  if (!vertical) {
    railLabels_[index] = label;
    // Kept out of show_all so the label's visibility is decided only by applyLayoutForWidth.
    label->set_no_show_all(true);
    // The label may be hidden, so the tooltip carries the name. The bar button shows its label and
    // only needs the accessible name.
    setTooltipAndName(*button, info.label);
  } else {
    setAccessibleName(*button, info.label);
  }
  button->signal_clicked().connect([this, index]() { selectSection(index); });
  return button;
}

void HomeShell::selectSection(int index) {
  // An out-of-range index is ignored, leaving the current section as it was.
  if (index < 0 || index >= kSectionCount) return;
  current_ = index;
  stack_.set_visible_child(*sections_[index]);
  setTitle(sections()[index].title);
  updateNavSelection();
}

void HomeShell::updateNavSelection() {
  for (int i = 0; i < kSectionCount; ++i) {
    // Both copies are marked, so the selection is already right on whichever bar a later width
    // change reveals.
    for (Gtk::Button* b : {railItems_[i], barItems_[i]}) {
      auto ctx = b->get_style_context();
      if (i == current_) ctx->add_class("selected");
      else ctx->remove_class("selected");
    }
  }
}

void HomeShell::applyLayoutForWidth(int width) {
  const NavLayout layout = layoutForWidth(width);
  // Once a layout has been applied, asking again for the same one changes nothing.
  if (layoutApplied_ && layout == layout_) return;
  layout_ = layout;
  layoutApplied_ = true;
  const bool wide = layout != NavLayout::bottomBar;
  rail_.set_visible(wide);
  railDivider_.set_visible(wide);
  bottomBar_.set_visible(!wide);
  const bool extended = layout == NavLayout::extendedRail;
  if (extended) rail_.get_style_context()->add_class("extended");
  else rail_.get_style_context()->remove_class("extended");
  for (Gtk::Label* l : railLabels_) l->set_visible(extended);
}

void HomeShell::on_size_allocate(Gtk::Allocation& allocation) {
  Page::on_size_allocate(allocation);
  const int width = allocation.get_width();
  // Only a width that changes the layout (or the first allocation) schedules work. Other
  // allocations return here.
  if (layoutApplied_ && layoutForWidth(width) == layout_) return;
  // Changing which bars are visible re-runs layout; do it right after this allocation pass
  // rather than inside it.
  layoutIdle_.disconnect();
  // Any earlier pending idle is replaced, so only the latest width is applied. High-idle priority
  // runs it before the next redraw.
  layoutIdle_ = Glib::signal_idle().connect(
      [this, width]() {
        applyLayoutForWidth(width);
        return false;
      },
      Glib::PRIORITY_HIGH_IDLE);
}

void HomeShell::on_hierarchy_changed(Gtk::Widget* previous) {
  Page::on_hierarchy_changed(previous);
  // The shortcuts belong to the window: they work on every page and before any click.
  if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) shortcuts_.attach(*window);
}

void HomeShell::focusSearch() {
  selectSection(0);
  disconnectAfterPaint();
  focusIdle_.disconnect();
  auto clock = get_frame_clock();
  // An unrealized widget has no frame clock, so the focus request falls back to a plain idle.
  if (!clock) {
    focusIdle_ = Glib::signal_idle().connect([this]() {
      searchFocus_.requestFocus();
      return false;
    });
    return;
  }
  // The search field may only now become visible; it can take the focus once it has been
  // laid out and drawn.
  afterPaintClock_ = clock->gobj();
  // The reference keeps the clock alive while the handler is connected; disconnectAfterPaint gives
  // it back.
  g_object_ref(afterPaintClock_);
  // A one-shot handler: it disconnects itself before focusing, so a later frame never focuses
  // again.
  afterPaintHandler_ = g_signal_connect(afterPaintClock_, "after-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer self) {
    auto* shell = static_cast<HomeShell*>(self);
    shell->disconnectAfterPaint();
    shell->searchFocus_.requestFocus();
  }), this);
  // Requesting the phase and queuing a draw make a frame happen even when nothing else on screen
  // changed.
  gdk_frame_clock_request_phase(afterPaintClock_, GDK_FRAME_CLOCK_PHASE_AFTER_PAINT);
  queue_draw();
}

void HomeShell::disconnectAfterPaint() {
  if (afterPaintClock_) {
    g_signal_handler_disconnect(afterPaintClock_, afterPaintHandler_);
    g_object_unref(afterPaintClock_);
    afterPaintClock_ = nullptr;
    afterPaintHandler_ = 0;
  }
}

void HomeShell::openAbout() {
  // Built once, so the credits are those read from the database at the first opening; closing only
  // hides the window.
  if (!about_) about_ = makeAboutWindow(ctx().db.getSourceCredits());
  // Set on every opening, in case the shell's window changed since the last one.
  if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) about_->set_transient_for(*window);
  about_->present();
}

void HomeShell::openBookmarks() {
  ctx().nav.push(std::make_unique<BookmarksScreen>(ctx()));
}

void HomeShell::openHistory() {
  ctx().nav.push(std::make_unique<HistoryScreen>(ctx(), [this](const std::string& text) { searchFor(text); }));
}

void HomeShell::searchFor(const std::string& text) {
  // Back to the shell, whatever lies on top of it.
  while (ctx().nav.depth() > 1) ctx().nav.pop();
  // When the focus target is not an Entry, the text is not set, but the search section is still
  // shown and focused.
  if (auto* entry = dynamic_cast<Gtk::Entry*>(searchFocus_.target())) entry->set_text(text);
  focusSearch();
}

void HomeShell::onSettingsChanged() { updateAppBarButtons(); }

void HomeShell::updateAppBarButtons() {
  const AppSettings& settings = ctx().settings;
  const AppThemeMode mode = settings.themeMode();
  themeIcon_.set_from_icon_name(themeIconName(mode), Gtk::ICON_SIZE_BUTTON);
  themeIcon_.set_pixel_size(20);
  setTooltipAndName(themeButton_, std::string("المظهر: ") + themeWord(mode));
  // With 3 bookmarks the badge shows "3" and the tooltip reads "المحفوظات (3)"; with none the
  // badge hides and the tooltip shows 0.
  const auto count = settings.bookmarkedHadithIds().size();
  badge_.set_text(std::to_string(count));
  badge_.set_visible(count > 0);
  // The badge is only a picture of the count: the button's name is its tooltip.
  setTooltipAndName(bookmarksButton_, "المحفوظات (" + std::to_string(count) + ")");
}

}  // namespace nurvel::ui
