#pragma once

#include "nurvel/engine/plugin_registry.h"

// Registers every native plug-in of the bundle with the registry (the engine view), in a fixed
// order: the SQLite library first, then the URL opener.
void register_plugins(nurvel::engine::PluginRegistry* registry);
