#pragma once
// Transient messages at the bottom of a page: a Gtk::Revealer over the page content in a
// Gtk::Overlay, hidden again after its duration. Each Page has one host; any widget inside a
// page can show a message through showSnackFrom() without knowing its page.
#include <chrono>
#include <memory>

#include <glibmm/ustring.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/revealer.h>

#include "ui/widgets/debounce.h"

namespace nurvel::ui {

inline constexpr std::chrono::milliseconds kSnackDuration{4000};

class SnackBarHost : public Gtk::Overlay {
 public:
  SnackBarHost();
  ~SnackBarHost() override;

  // Shows `text`, replacing a message that is still visible, and hides it after `duration`.
  void showSnack(const Glib::ustring& text, std::chrono::milliseconds duration = kSnackDuration);
  void hideSnack();

  bool snackVisible() const;
  Glib::ustring snackText() const;

 private:
  Gtk::Revealer revealer_;
  Gtk::Box bar_;
  Gtk::Label label_;
  std::unique_ptr<TimerHandle> hideTimer_;
};

// Told when a setting or bookmark could not be written: the shown state has gone back to what
// the preferences file holds.
inline constexpr const char* kSettingNotSavedText = "تعذّر حفظ التغيير في ملف الإعدادات، فأُعيد إلى ما كان عليه.";

// Finds the nearest SnackBarHost above `from` and shows the message there. Returns false when
// `from` is not inside a host (e.g. not yet in a page).
bool showSnackFrom(Gtk::Widget& from, const Glib::ustring& text,
                   std::chrono::milliseconds duration = kSnackDuration);

}  // namespace nurvel::ui
