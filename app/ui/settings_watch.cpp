#include "ui/settings_watch.h"

#include <glibmm/main.h>

namespace nurvel::ui {

SettingsWatch::SettingsWatch(AppSettings& settings, std::function<void()> onChange) {
  watch(settings, std::move(onChange));
}

SettingsWatch::~SettingsWatch() { reset(); }

void SettingsWatch::reset() {
  subscription_.reset();
  idle_.disconnect();
  onChange_ = nullptr;
}

void SettingsWatch::watch(AppSettings& settings, std::function<void()> onChange) {
  reset();
  onChange_ = std::move(onChange);
  subscription_ = AppSettings::Subscription(settings, [this]() { schedule(); });
}

void SettingsWatch::schedule() {
  if (idle_.connected()) return;
  // Above redraw priority, so the rebuilt widgets are laid out and drawn in the same frame.
  idle_ = Glib::signal_idle().connect(
      [this]() {
        auto run = onChange_;  // the rebuild may destroy this watch
        if (run) run();
        return false;
      },
      Glib::PRIORITY_HIGH_IDLE);
}

void SettingsWatch::flush() {
  if (!idle_.connected()) return;
  idle_.disconnect();
  if (onChange_) onChange_();
}

}  // namespace nurvel::ui
