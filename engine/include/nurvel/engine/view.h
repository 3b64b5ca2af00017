#pragma once

#include <gtkmm/eventbox.h>

#include <memory>
#include <string>

#include "nurvel/engine/app_context.h"
#include "nurvel/engine/plugin_registry.h"
#include "nurvel/engine/project.h"

namespace nurvel {
class AssetBundle;
}

namespace nurvel::engine {

// The GTK widget that runs one application library, and the plug-in registry it sees.
//
// When the view is realized it schedules the start of the application (at the next idle, so that
// the plug-ins registered right after realizing are in the registry): it loads the project's
// application library with dlopen, resolves nurvel_app_main and calls it with an AppContext.
// "first-frame" is emitted once, after the application has put its root widget into the view
// and the root has been laid out, so the host can show its window with content in it.
//
// The view never takes the keyboard focus itself: the window's Tab moves it straight to the
// application's first control, and keys reach the application's own window-wide shortcuts.
//
// If the library cannot be loaded or its entry point throws, the view shows the error as text
// (and logs it), and still emits "first-frame" so the user sees why nothing started.
class View : public Gtk::EventBox, public PluginRegistry {
 public:
  explicit View(Project project);
  ~View() override;

  void setBackgroundColor(const Gdk::RGBA& color);

  // Emitted once. Also available to C code as the GObject signal "first-frame" (no arguments).
  sigc::signal<void()>& signal_first_frame() { return firstFrame_; }
  bool firstFrameEmitted() const { return firstFrameEmitted_; }

  const Project& project() const { return project_; }
  const nurvel::AssetBundle& assets() const;
  // True once the entry point has been called (successfully or not).
  bool launched() const { return launched_; }
  // The error that stopped the launch, "" if none.
  const std::string& launchError() const { return launchError_; }

 protected:
  void on_realize() override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_add(Gtk::Widget* widget) override;

 private:
  void launch();
  void showLaunchError(const std::string& message);
  void scheduleFirstFrame();
  void emitFirstFrame();

  Project project_;
  std::unique_ptr<nurvel::AssetBundle> assets_;
  std::unique_ptr<AppContext> context_;
  Gdk::RGBA background_;
  sigc::signal<void()> firstFrame_;
  sigc::connection launchIdle_;
  sigc::connection firstFrameIdle_;
  bool launchScheduled_ = false;
  bool launched_ = false;
  bool firstFrameEmitted_ = false;
  std::string launchError_;
};

}  // namespace nurvel::engine
