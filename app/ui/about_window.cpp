#include "ui/about_window.h"

#include <glibmm/markup.h>
#include <gtkmm/label.h>
#include <gtkmm/stack.h>

#include <cctype>
#include <string>

namespace nurvel::ui {
namespace {

constexpr const char* kProgramName = "Sarvel Hadith";
constexpr const char* kComments = "قارئ كتب السنة: البحث في الأحاديث وقراءتها، وأسانيدها ورواتها، وغريبها.";
constexpr const char* kCodeLicence =
    "الشيفرة البرمجية مرخصة برخصة جنو العمومية، الإصدار الثالث أو أحدث (GPL-3.0-or-later).\n"
    "يأتي البرنامج دون أي ضمان.";
constexpr const char* kDataHeading = "شروط مصادر البيانات كما ذكرها ناشروها:";
constexpr const char* kCreditsSection = "مصادر البيانات";
constexpr const char* kUnknownTerms = "غير معروفة";
// The window's widest text: credits and terms wrap at this many characters, which keeps the
// window within kAboutMaxWidth however long a source's title or address is.
constexpr int kWrapChars = 56;

void wrapLabels(Gtk::Widget& widget) {
  if (auto* label = dynamic_cast<Gtk::Label*>(&widget)) {
    label->set_line_wrap(true);
    label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    label->set_max_width_chars(kWrapChars);
  }
  if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
    for (Gtk::Widget* child : container->get_children()) wrapLabels(*child);
  }
}

Gtk::Stack* findStack(Gtk::Widget& widget) {
  if (auto* stack = dynamic_cast<Gtk::Stack*>(&widget)) return stack;
  if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
    for (Gtk::Widget* child : container->get_children()) {
      if (Gtk::Stack* found = findStack(*child)) return found;
    }
  }
  return nullptr;
}

}  // namespace

bool isWebAddress(const std::string& uri) {
  auto startsWith = [&](const char* scheme) {
    const std::size_t n = std::char_traits<char>::length(scheme);
    if (uri.size() <= n) return false;
    for (std::size_t i = 0; i < n; ++i) {
      if (std::tolower(static_cast<unsigned char>(uri[i])) != scheme[i]) return false;
    }
    return true;
  };
  return startsWith("http://") || startsWith("https://");
}

std::vector<Glib::ustring> sourceCreditLines(const std::vector<SourceCredit>& sources) {
  std::vector<Glib::ustring> lines;
  for (const SourceCredit& s : sources) {
    std::string line = s.title;
    if (s.edition && !s.edition->empty()) line += " — " + *s.edition;
    lines.emplace_back(line);
    // On a line of its own: the toolkit makes an address it finds into a link, with the text
    // before it on the same line as the link's words.
    if (s.repository && !s.repository->empty()) lines.emplace_back(*s.repository);
  }
  return lines;
}

std::string aboutLicenceText(const std::vector<SourceCredit>& sources) {
  std::string text = std::string(kCodeLicence) + "\n\n" + kDataHeading + "\n";
  for (const SourceCredit& s : sources) {
    text += "• " + s.title + ": " + (s.licence && !s.licence->empty() ? *s.licence : std::string(kUnknownTerms));
    if (s.usedFor && !s.usedFor->empty()) text += " — " + *s.usedFor;
    text += "\n";
  }
  return text;
}

std::unique_ptr<Gtk::AboutDialog> makeAboutWindow(const std::vector<SourceCredit>& sources) {
  auto about = std::make_unique<Gtk::AboutDialog>();
  about->set_program_name(kProgramName);
  about->set_version(NURVEL_VERSION);
  about->set_comments(kComments);
  about->set_logo_icon_name("accessories-dictionary");
  about->set_license(aboutLicenceText(sources));
  about->set_wrap_license(true);
  // The toolkit reads each credit line as markup, turning addresses in it into links. The lines
  // come from the database, so they are escaped: an "&" or a "<" shows as itself, a stored
  // "<a href=...>" is text, and only the http and https addresses the toolkit finds in the
  // plain text become links.
  std::vector<Glib::ustring> credits;
  for (const Glib::ustring& line : sourceCreditLines(sources)) credits.push_back(Glib::Markup::escape_text(line));
  if (!credits.empty()) about->add_credit_section(kCreditsSection, credits);
  // Whatever link is clicked, only a web address is handed on to be opened.
  about->signal_activate_link().connect(
      [](const std::string& uri) { return !isWebAddress(uri); }, false);
  wrapLabels(*about);
  // The credits page is filled the first time it is shown: its lines are wrapped then.
  if (Gtk::Stack* pages = findStack(*about)) {
    pages->property_visible_child().signal_changed().connect([raw = about.get()]() { wrapLabels(*raw); });
  }
  about->set_modal(true);
  // The window is hidden, not destroyed, when closed; the owner keeps it.
  about->signal_response().connect([raw = about.get()](int) { raw->hide(); });
  return about;
}

}  // namespace nurvel::ui
