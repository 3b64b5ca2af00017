#pragma once
// What a screen has around it in the program, for the benchmarks that put real screens in a
// real window (run under Xvfb): GTK with the program's locale and bundled fonts, the database,
// the settings, the catalog, the theme, and a 1280×800 window holding a navigator.
#include <gtk/gtk.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include <cstdio>
#include <filesystem>

#include "core/app_settings.h"
#include "core/asset_bundle.h"
#include "data/catalog_repository.h"
#include "data/nurvel_db.h"
#include "nurvel/engine/plugin_registry.h"
#include "ui/app_context.h"
#include "ui/app_locale.h"
#include "ui/navigator.h"
#include "ui/theme_css.h"

namespace nurvel::bench {

// Starts GTK as the program does; false, with a message, when there is no display.
inline bool startGtk(int& argc, char**& argv, const std::filesystem::path& assets) {
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "no display: run under xvfb-run -a (see run.sh)\n");
    return false;
  }
  Gtk::Main::init_gtkmm_internals();
  ui::useArabicEverywhere();
  ui::registerBundledFonts(assets / "fonts");
  return true;
}

struct UiBenchEnv {
  UiBenchEnv(const std::filesystem::path& assets, const std::filesystem::path& dbPath,
             AppSettings::Options options = AppSettings::Options{})
      : db(NurvelDatabase::openAtPath(dbPath)),
        settings(options),
        bundle(assets.parent_path()),
        catalog(CatalogRepository::load(bundle)) {
    themes.apply(settings.themeMode());
    window.set_title("Sarvel Hadith");
    window.set_default_size(1280, 800);
    window.add(nav);
  }

  ui::UiContext context() { return ui::UiContext{db, settings, catalog, registry, nav}; }

  NurvelDatabase db;
  AppSettings settings;
  DirectoryAssetBundle bundle;
  CatalogRepository catalog;
  engine::PluginRegistry registry;
  ui::ThemeManager themes;
  Gtk::Window window;
  ui::Navigator nav;
};

}  // namespace nurvel::bench
