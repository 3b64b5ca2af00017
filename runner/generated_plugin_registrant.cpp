/*
 * Calls each plug-in's registration function with a registrar that the registry hands out under
 * that plug-in's name.
 */
#include "generated_plugin_registrant.h"

#include "sqlite/sqlite_plugin.h"
#include "url_opener/url_opener_plugin.h"

void register_plugins(nurvel::engine::PluginRegistry* registry) {
  {
    auto registrar = registry->getRegistrarForPlugin("NurvelSqlitePlugin");
    nurvel_sqlite_plugin_register_with_registrar(registrar.get());
  }
  {
    auto registrar = registry->getRegistrarForPlugin("NurvelUrlOpenerPlugin");
    nurvel_url_opener_plugin_register_with_registrar(registrar.get());
  }
}
