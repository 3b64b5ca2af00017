#pragma once
// What a UI test needs to build a real screen on the test database: a private temporary
// directory (used as $XDG_DATA_HOME too), an asset directory with the fixture database and the
// catalog, the opened database, a settings store bound to a real preferences file, the plug-in
// registry, and a window whose content is a Navigator. Link `ui_shell_harness`; it provides
// main() (GTK under Xvfb, Arabic locale, right to left, theme CSS, bundled fonts).
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "core/app_settings.h"
#include "core/asset_bundle.h"
#include "data/catalog_repository.h"
#include "data/nurvel_db.h"
#include "nurvel/engine/plugin_registry.h"
#include "ui/app_context.h"
#include "ui/navigator.h"
#include "ui/query_worker.h"

namespace nurvel::uitest {

// A fresh directory, removed with its contents at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Runs the main loop until nothing is pending (and pending idles have run).
void pump();
// Runs the main loop for at least `duration`.
void pumpFor(std::chrono::milliseconds duration);
// Runs the main loop until `done` holds or `timeout` passes; returns `done()`.
bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Keeps the query worker's one thread busy with a job of the test's own until release() (or
// the end of the object, which must come before the worker's): a search asked for meanwhile
// waits behind it, so a test sees what the main loop does while a search is on its way.
class WorkerHold {
 public:
  explicit WorkerHold(ui::QueryWorker& worker);
  ~WorkerHold() { release(); }
  WorkerHold(const WorkerHold&) = delete;
  WorkerHold& operator=(const WorkerHold&) = delete;
  void release();

 private:
  std::shared_ptr<std::promise<void>> gate_ = std::make_shared<std::promise<void>>();
  bool released_ = false;
};

// Writes "assets/db/nurvel.sqlite" (the fixture) and "assets/catalog/..." (the shipped
// catalog) under `root`.
void writeFixtureAssets(const std::filesystem::path& root, bool withDatabase = true);

// Sets $XDG_DATA_HOME for the lifetime of the object (restoring the old value after).
class ScopedXdgDataHome {
 public:
  explicit ScopedXdgDataHome(const std::filesystem::path& dir);
  ~ScopedXdgDataHome();

 private:
  std::optional<std::string> old_;
};

class UiTestEnv {
 public:
  // `width` x `height`: the window's size. The window is shown.
  explicit UiTestEnv(int width = 1280, int height = 800);
  ~UiTestEnv();

  UiTestEnv(const UiTestEnv&) = delete;
  UiTestEnv& operator=(const UiTestEnv&) = delete;

  ui::UiContext& ctx() { return *ctx_; }
  NurvelDatabase& db() { return *db_; }
  AppSettings& settings() { return *settings_; }
  ui::Navigator& nav() { return nav_; }
  Gtk::Window& window() { return window_; }
  engine::PluginRegistry& registry() { return registry_; }
  const TempDir& dir() const { return dir_; }
  const std::filesystem::path& preferencesFile() const { return prefsFile_; }

  // Resizes the window and runs the loop until the content has that width.
  void resize(int width, int height);

 private:
  TempDir dir_;
  std::filesystem::path prefsFile_;
  std::unique_ptr<DirectoryAssetBundle> assets_;
  std::optional<NurvelDatabase> db_;
  std::unique_ptr<AppSettings> settings_;
  std::optional<CatalogRepository> catalog_;
  engine::PluginRegistry registry_;
  Gtk::Window window_;
  ui::Navigator nav_;
  std::optional<ui::UiContext> ctx_;
};

// Widget look-ups in a tree.
void collect(Gtk::Widget& root, const std::function<void(Gtk::Widget&)>& visit);
template <typename T>
std::vector<T*> findAll(Gtk::Widget& root) {
  std::vector<T*> out;
  collect(root, [&](Gtk::Widget& w) {
    if (auto* t = dynamic_cast<T*>(&w)) out.push_back(t);
  });
  return out;
}
// The first label (in tree order) whose text is exactly `text`, or nullptr.
Gtk::Label* findLabel(Gtk::Widget& root, const std::string& text);
// True when `w` and all its ancestors are visible (and it is mapped once the window is).
bool isShown(const Gtk::Widget& w);

// A key press and release delivered to the window through GTK's event dispatch (the way the
// X server's events arrive), with the hardware keycode of the key.
void sendKey(Gtk::Window& window, guint keyval, GdkModifierType state);

// A left click (press and release) at the centre of `w`, delivered to the window under that
// point through GTK's event dispatch.
void click(Gtk::Widget& w);

// Saves what the window shows as a PNG.
void saveScreenshot(Gtk::Window& window, const std::filesystem::path& file);

// As the user's keys reach it: the toolkit moves the focus only in the window that has the
// keyboard, so the window is made the active one first (other windows on the display take it),
// then the key is sent and its effects run.
void pressInActiveWindow(Gtk::Window& window, guint keyval, GdkModifierType state = GdkModifierType(0));

// The start of a program that writes docs pictures: GTK in Arabic with the bundled fonts, the
// output directory from the command line (created). Null after printing the usage line when
// the directory is missing.
std::optional<std::filesystem::path> startScreenshotProgram(int& argc, char**& argv, const char* program);

}  // namespace nurvel::uitest
