#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "nurvel/engine/service.h"

namespace nurvel::engine {

class PluginRegistry;

// Handed to one plug-in's registration function; whatever the plug-in publishes through it is
// recorded under the plug-in's name. Released by the caller once registration returns.
class PluginRegistrar {
 public:
  PluginRegistrar(PluginRegistry& registry, std::string pluginName);

  const std::string& pluginName() const { return pluginName_; }
  PluginRegistry& registry() const { return registry_; }

  // Publishes a service under a well-known name ("sqlite", "url_opener").
  void addService(const std::string& serviceName, std::shared_ptr<Service> service);

 private:
  PluginRegistry& registry_;
  std::string pluginName_;
};

// Services by name. The application library never links a plug-in: it asks the registry, so a
// test can register a fake under the same name before the application looks it up.
class PluginRegistry {
 public:
  PluginRegistry() = default;
  PluginRegistry(const PluginRegistry&) = delete;
  PluginRegistry& operator=(const PluginRegistry&) = delete;
  virtual ~PluginRegistry() = default;

  // One registrar per plug-in name; the plug-in name is remembered in the order of the calls.
  std::unique_ptr<PluginRegistrar> getRegistrarForPlugin(const std::string& pluginName);

  // Registering again under a name replaces the earlier service.
  void registerService(const std::string& serviceName, std::shared_ptr<Service> service);

  // The service under that name, or nullptr.
  std::shared_ptr<Service> findService(const std::string& serviceName) const;

  // The service under that name if it is a T, else nullptr:
  //   auto opener = registry.get<UrlOpener>(kUrlOpenerService);
  template <class T>
  std::shared_ptr<T> get(const std::string& serviceName) const {
    return std::dynamic_pointer_cast<T>(findService(serviceName));
  }

  // Plug-in names in the order their registrars were asked for.
  const std::vector<std::string>& pluginNames() const { return pluginNames_; }

 private:
  std::map<std::string, std::shared_ptr<Service>> services_;
  std::vector<std::string> pluginNames_;
};

}  // namespace nurvel::engine
