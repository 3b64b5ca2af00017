#pragma once
// Section 4 of the home shell.
#include <memory>

#include <gtkmm/widget.h>

#include "ui/app_context.h"

namespace nurvel::ui {

std::unique_ptr<Gtk::Widget> makeCatalogScreen(UiContext& ctx);

}  // namespace nurvel::ui
