#pragma once

#include <memory>

#include "nurvel/engine/plugin_registry.h"
#include "nurvel/engine/url_opener.h"

namespace nurvel::plugins {

// Opens addresses with GIO's default handler for their scheme (the system browser for web
// addresses) and answers when GIO has launched it or failed to.
std::shared_ptr<engine::UrlOpener> createGioUrlOpener();

}  // namespace nurvel::plugins

// Publishes the GIO opener under kUrlOpenerService.
extern "C" void nurvel_url_opener_plugin_register_with_registrar(nurvel::engine::PluginRegistrar* registrar);
