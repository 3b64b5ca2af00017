#include "ui/screens/books_screen.h"

#include "ui/widgets/placeholder.h"

namespace nurvel::ui {

std::unique_ptr<Gtk::Widget> makeBooksScreen(UiContext&) { return makePlaceholder(); }

}  // namespace nurvel::ui
