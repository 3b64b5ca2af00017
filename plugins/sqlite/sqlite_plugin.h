#pragma once

#include <memory>

#include "nurvel/engine/plugin_registry.h"
#include "nurvel/engine/sqlite_service.h"

namespace nurvel::plugins {

// Checks the SQLite library now (opens an in-memory database and creates an FTS5 table in it)
// and returns the result as a service; never throws.
std::shared_ptr<engine::SqliteService> createSqliteService();

}  // namespace nurvel::plugins

// Publishes the SqliteService under kSqliteService.
extern "C" void nurvel_sqlite_plugin_register_with_registrar(nurvel::engine::PluginRegistrar* registrar);
