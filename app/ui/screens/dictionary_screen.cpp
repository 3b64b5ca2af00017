#include "ui/screens/dictionary_screen.h"

#include "ui/widgets/placeholder.h"

namespace nurvel::ui {

std::unique_ptr<Gtk::Widget> makeDictionaryScreen(UiContext&, const std::string&) { return makePlaceholder(); }

std::unique_ptr<Page> makeDictionaryLookupPage(UiContext& ctx, const std::string&) {
  return std::make_unique<PlaceholderPage>(ctx, "المعجم وغريب الحديث");
}

}  // namespace nurvel::ui
