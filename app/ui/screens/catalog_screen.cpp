#include "ui/screens/catalog_screen.h"

#include "ui/widgets/placeholder.h"

namespace nurvel::ui {

std::unique_ptr<Gtk::Widget> makeCatalogScreen(UiContext&) { return makePlaceholder(); }

}  // namespace nurvel::ui
