#pragma once
// What every screen and page is built with. The root owns the database, the settings store and
// the catalog for the whole run; screens hold this context by reference and take from it only
// what they need. Nothing here is global.
namespace nurvel {
class NurvelDatabase;
class AppSettings;
class CatalogRepository;
}  // namespace nurvel

namespace nurvel::engine {
class PluginRegistry;
}

namespace nurvel::ui {

class Navigator;

struct UiContext {
  NurvelDatabase& db;
  AppSettings& settings;
  const CatalogRepository& catalog;
  // Services of the plug-ins, e.g. registry.get<engine::UrlOpener>(engine::kUrlOpenerService).
  engine::PluginRegistry& registry;
  // The page stack: nav.push(std::make_unique<SomePage>(ctx, ...)).
  Navigator& nav;
};

}  // namespace nurvel::ui
