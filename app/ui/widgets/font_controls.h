#pragma once
// The shrink / size / enlarge group for app bars. It follows the settings store: the read-out
// and the enabled state change whenever the store notifies.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include "core/app_settings.h"
#include "ui/settings_watch.h"

namespace nurvel::ui {

class FontControlButtons : public Gtk::Box {
 public:
  explicit FontControlButtons(AppSettings& settings);

  // Re-reads the store (also run on every notice).
  void rebuild();

  Gtk::Button& shrinkButton() { return shrink_; }
  Gtk::Button& enlargeButton() { return enlarge_; }
  Gtk::Label& readout() { return readout_; }

  // The read-out text for a size: rounded to the nearest integer, halves away from zero.
  static std::string readoutText(double fontSize);

 private:
  AppSettings& settings_;
  Gtk::Button shrink_;
  Gtk::Label readout_;
  Gtk::Button enlarge_;
  SettingsWatch watch_;
};

}  // namespace nurvel::ui
