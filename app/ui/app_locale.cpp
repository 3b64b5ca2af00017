#include "ui/app_locale.h"

#include <libintl.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

#include <gtkmm/widget.h>

namespace nurvel::ui {

void useArabicEverywhere() {
  // LANGUAGE outranks LC_MESSAGES for gettext, but gettext ignores it under the plain "C"
  // locale; C.UTF-8 is always present and lets it through. Setting the category again also
  // makes gettext drop the catalogues it has already looked up.
  setenv("LANGUAGE", "ar", 1);
  const char* messages = std::setlocale(LC_MESSAGES, nullptr);
  const bool plainC = !messages || std::strcmp(messages, "C") == 0 || std::strcmp(messages, "POSIX") == 0;
  if (!plainC || !std::setlocale(LC_MESSAGES, "C.UTF-8")) std::setlocale(LC_MESSAGES, "");
  // Translations are UTF-8 whatever the character set of the process locale.
  bind_textdomain_codeset("gtk30", "UTF-8");
  bind_textdomain_codeset("gtk30-properties", "UTF-8");
  Gtk::Widget::set_default_direction(Gtk::TEXT_DIR_RTL);
}

}  // namespace nurvel::ui
