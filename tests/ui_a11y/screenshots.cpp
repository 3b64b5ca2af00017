// Writes the docs pictures of keyboard use: the focus ring on a result card reached with Tab, in
// the warm-paper and the dark theme, and the isnad tree's chain list walked with the keyboard in
// the dark theme. The real NurvelApp on the test database, in a 1280x720 window.
// Usage: ui_a11y_screenshots <output directory>
#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

#include <functional>
#include <iostream>

#include "core/app_paths.h"
#include "core/asset_bundle.h"
#include "main.h"
#include "ui/home_shell.h"
#include "ui/screens/isnad_tree_screen.h"
#include "ui/screens/search_screen.h"
#include "ui/theme_css.h"
#include "ui/widgets/hadith_card.h"
#include "ui/widgets/isnad_tree_view.h"
#include "ui_test_harness.h"

using namespace nurvel;
using namespace std::chrono_literals;

namespace {

void press(Gtk::Window& window, guint keyval) { uitest::pressInActiveWindow(window, keyval); }

bool tabUntil(Gtk::Window& window, const std::function<bool(Gtk::Widget*)>& found, int limit = 80) {
  for (int i = 0; i < limit; ++i) {
    uitest::pressInActiveWindow(window, GDK_KEY_Tab);
    if (found(window.get_focus())) return true;
  }
  return false;
}

void save(Gtk::Window& window, const std::filesystem::path& file) {
  uitest::pumpFor(600ms);
  uitest::saveScreenshot(window, file);
  std::cout << file.string() << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  const auto started = uitest::startScreenshotProgram(argc, argv, "ui_a11y_screenshots");
  if (!started) return 2;
  const std::filesystem::path out = *started;

  uitest::TempDir dir;
  uitest::ScopedXdgDataHome xdg(dir / "xdg");
  uitest::writeFixtureAssets(dir / "bundle");
  DirectoryAssetBundle assets(dir / "bundle");
  engine::PluginRegistry registry;
  Gtk::Window window;
  window.set_default_size(1280, 720);
  auto* app = Gtk::make_managed<NurvelApp>(assets, registry);
  window.add(*app);
  window.show_all();
  if (!uitest::pumpUntil([&] { return app->state() == NurvelApp::State::ready; }, 20s)) {
    std::cerr << "start-up did not finish: " << app->errorText().value_or("") << "\n";
    return 1;
  }
  auto& search = dynamic_cast<ui::SearchScreen&>(app->shell()->sectionWidget(0));

  // The search field by Tab, a query typed, then Tab on to the first card.
  if (!tabUntil(window, [&](Gtk::Widget* f) { return f == &search.field(); })) {
    std::cerr << "Tab never reached the search field\n";
    return 1;
  }
  for (const gunichar c : Glib::ustring("الأعمال")) uitest::pressInActiveWindow(window, gdk_unicode_to_keyval(c));
  uitest::pumpUntil([&] { return search.model().lastSearchedText() == "الأعمال" && !search.cards().empty(); }, 20s);
  uitest::pumpFor(400ms);
  ui::HadithCard* card = nullptr;
  if (!tabUntil(window, [&](Gtk::Widget* f) { return (card = dynamic_cast<ui::HadithCard*>(f)) != nullptr; })) {
    std::cerr << "Tab never reached a card\n";
    return 1;
  }
  save(window, out / "a11y-focus-ring.png");

  // The dark theme, the focus moved on to the card's bookmark button.
  app->settings().setThemeMode(AppThemeMode::dark);
  for (int i = 0; i < 3; ++i) uitest::pressInActiveWindow(window, GDK_KEY_Tab);
  save(window, out / "a11y-focus-ring-dark.png");

  // The card's tree button, Enter; then the chain list opened and walked with the keyboard.
  uitest::pressInActiveWindow(window, GDK_KEY_ISO_Left_Tab, GDK_SHIFT_MASK);
  uitest::pressInActiveWindow(window, GDK_KEY_ISO_Left_Tab, GDK_SHIFT_MASK);
  uitest::pressInActiveWindow(window, GDK_KEY_Return);
  uitest::pumpFor(400ms);
  auto* tree = dynamic_cast<ui::IsnadTreeScreen*>(app->navigator().top());
  if (!tree || !tree->treeView()) {
    std::cerr << "the tree button did not open the tree\n";
    return 1;
  }
  ui::IsnadTreeView& view = *tree->treeView();
  if (!tabUntil(window, [&](Gtk::Widget* f) { return f == &view.chainToggle(); })) {
    std::cerr << "Tab never reached the chain list\n";
    return 1;
  }
  uitest::pressInActiveWindow(window, GDK_KEY_space);
  uitest::pressInActiveWindow(window, GDK_KEY_Tab);
  uitest::pressInActiveWindow(window, GDK_KEY_Down);
  save(window, out / "a11y-isnad-chain-dark.png");

  // Back to the shell in the warm-paper theme, the lexicon section: its field takes the focus on
  // arrival and still shows its hint, the caret on the right.
  press(window, GDK_KEY_Escape);
  press(window, GDK_KEY_Escape);
  app->settings().setThemeMode(AppThemeMode::warmPaper);
  app->shell()->selectSection(3);
  save(window, out / "a11y-lexicon-field-hint.png");
  window.remove();
  delete app;
  return 0;
}
