#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace Gtk {
class Bin;
}
namespace nurvel {
class AssetBundle;
}

namespace nurvel::engine {

class PluginRegistry;

// What the engine hands to the application library's entry point. The context and everything it
// refers to live as long as the view, so the application may keep the pointer.
struct AppContext {
  // The view to fill: the application adds its root widget here (host.add(root)). The engine
  // emits "first-frame" once a child has been added and laid out.
  Gtk::Bin& host;
  // The bundle's assets by key ("assets/db/nurvel.sqlite", ...).
  const nurvel::AssetBundle& assets;
  // Directory the asset keys are relative to, for APIs that need a real file (fontconfig):
  // assetsDirectory / "assets/fonts/Amiri-Regular.ttf".
  std::filesystem::path assetsDirectory;
  // Services published by the plug-ins (get<SqliteService>(kSqliteService), get<UrlOpener>(...)).
  PluginRegistry& registry;
  // The command-line arguments without the program name, untouched.
  std::vector<std::string> args;
};

}  // namespace nurvel::engine

// The application library's entry point, looked up by this name with dlsym. Called once, on the
// UI thread, from the main loop shortly after the view is realized (after the plug-ins are
// registered). An exception escaping it is caught by the engine and shown in the view.
extern "C" void nurvel_app_main(nurvel::engine::AppContext* context);

// The symbol name the engine resolves.
#define NURVEL_APP_ENTRY_POINT "nurvel_app_main"
