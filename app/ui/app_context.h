#pragma once
// What every screen and page is built with. The root owns the database, the settings store and
// the catalog for the whole run; screens hold this context by reference and take from it only
// what they need. Nothing here is global.
#include <functional>

namespace nurvel {
struct DatabaseProblem;
class NurvelDatabase;
class AppSettings;
class CatalogRepository;
}  // namespace nurvel

namespace nurvel::engine {
class PluginRegistry;
}

namespace nurvel::ui {

class Navigator;
class QueryWorker;

struct UiContext {
  NurvelDatabase& db;
  AppSettings& settings;
  const CatalogRepository& catalog;
  // Services of the plug-ins, e.g. registry.get<engine::UrlOpener>(engine::kUrlOpenerService).
  engine::PluginRegistry& registry;
  // The page stack: nav.push(std::make_unique<SomePage>(ctx, ...)).
  Navigator& nav;
  // Replaces the working copy of the database with a fresh copy of the asset and shows the
  // home again (the root's repair); empty where no root runs (tests of single screens).
  std::function<void()> repairDatabase = {};
  // Told of every database failure a screen caught (the root records damage so the next
  // start replaces the copy); may be empty.
  std::function<void(const DatabaseProblem&)> databaseFailed = {};
  // Where the search fields' queries run, off the main loop; absent, they run in place (tests).
  QueryWorker* queries = nullptr;
};

}  // namespace nurvel::ui
