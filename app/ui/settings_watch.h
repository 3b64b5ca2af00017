#pragma once
// Runs a rebuild after the settings store has notified, on the next idle of the main loop.
// Deferring matters: a notice often comes from a button inside the very widgets the rebuild
// replaces (the bookmark button of a card on the bookmarks page), and several notices in one
// event (or one test step) collapse into one rebuild. Both the listener and a pending rebuild
// are cancelled when the watch is destroyed.
#include <functional>

#include <sigc++/connection.h>

#include "core/app_settings.h"

namespace nurvel::ui {

class SettingsWatch {
 public:
  SettingsWatch() = default;
  SettingsWatch(AppSettings& settings, std::function<void()> onChange);
  ~SettingsWatch();
  SettingsWatch(const SettingsWatch&) = delete;
  SettingsWatch& operator=(const SettingsWatch&) = delete;

  // Watches another store (or none), dropping a pending rebuild of the old one.
  void reset();
  void watch(AppSettings& settings, std::function<void()> onChange);

  // Runs a pending rebuild now (tests, or a page that must be current before it is shown).
  void flush();
  bool pending() const { return idle_.connected(); }

 private:
  void schedule();

  AppSettings::Subscription subscription_;
  std::function<void()> onChange_;
  sigc::connection idle_;
};

}  // namespace nurvel::ui
