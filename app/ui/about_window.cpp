#include "ui/about_window.h"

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

}  // namespace

std::vector<Glib::ustring> sourceCreditLines(const std::vector<SourceCredit>& sources) {
  std::vector<Glib::ustring> lines;
  for (const SourceCredit& s : sources) {
    std::string line = s.title;
    if (s.edition && !s.edition->empty()) line += " — " + *s.edition;
    if (s.repository && !s.repository->empty()) line += " (" + *s.repository + ")";
    lines.emplace_back(line);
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
  const std::vector<Glib::ustring> credits = sourceCreditLines(sources);
  if (!credits.empty()) about->add_credit_section(kCreditsSection, credits);
  about->set_modal(true);
  // The window is hidden, not destroyed, when closed; the owner keeps it.
  about->signal_response().connect([raw = about.get()](int) { raw->hide(); });
  return about;
}

}  // namespace nurvel::ui
