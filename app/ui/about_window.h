#pragma once
// The About window, opened from the app bar's menu: the program's name and version, the
// licence of the code, and the credits and terms of every data source, read from the
// database's `sources` table as the builder recorded them.
#include <memory>
#include <string>
#include <vector>

#include <gtkmm/aboutdialog.h>

#include "data/models.h"

namespace nurvel::ui {

// The credits' lines for each source: the title and the edition, then where it was taken from.
std::vector<Glib::ustring> sourceCreditLines(const std::vector<SourceCredit>& sources);
// The licence text: the code's licence, then each source's stated terms ("unknown" when none).
std::string aboutLicenceText(const std::vector<SourceCredit>& sources);

// Whether a link may be opened from the window: http and https addresses only.
bool isWebAddress(const std::string& uri);
// The widest the window grows, whatever the sources say.
inline constexpr int kAboutMaxWidth = 700;

std::unique_ptr<Gtk::AboutDialog> makeAboutWindow(const std::vector<SourceCredit>& sources);

}  // namespace nurvel::ui
