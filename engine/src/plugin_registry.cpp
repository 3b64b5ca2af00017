/*
 * Keeps published services in a map keyed by name and plug-in names in the order of the calls; a
 * registrar only forwards its plug-in's services to the registry.
 */
#include "nurvel/engine/plugin_registry.h"

#include <utility>

namespace nurvel::engine {

PluginRegistrar::PluginRegistrar(PluginRegistry& registry, std::string pluginName)
    : registry_(registry), pluginName_(std::move(pluginName)) {}

void PluginRegistrar::addService(const std::string& serviceName, std::shared_ptr<Service> service) {
  registry_.registerService(serviceName, std::move(service));
}

std::unique_ptr<PluginRegistrar> PluginRegistry::getRegistrarForPlugin(const std::string& pluginName) {
  // Appended on every call without a check, so asking twice for the same name lists it twice.
  pluginNames_.push_back(pluginName);
  return std::make_unique<PluginRegistrar>(*this, pluginName);
}

void PluginRegistry::registerService(const std::string& serviceName, std::shared_ptr<Service> service) {
  // A null service removes the name instead, so a later findService returns nullptr.
  if (service) {
    services_[serviceName] = std::move(service);
  } else {
    services_.erase(serviceName);
  }
}

std::shared_ptr<Service> PluginRegistry::findService(const std::string& serviceName) const {
  auto it = services_.find(serviceName);
  return it == services_.end() ? nullptr : it->second;
}

}  // namespace nurvel::engine
