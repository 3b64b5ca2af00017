#include "ui/screens/sanad_screen.h"

#include "ui/widgets/placeholder.h"

namespace nurvel::ui {

std::unique_ptr<Gtk::Widget> makeSanadScreen(UiContext&) { return makePlaceholder(); }

}  // namespace nurvel::ui
