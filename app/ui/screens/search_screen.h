#pragma once
// Section 0 of the home shell: search-as-you-type over all hadiths.
#include <memory>

#include <gtkmm/widget.h>

#include "ui/app_context.h"

namespace nurvel::ui {

class FocusNode;

// The shell owns `searchFocus` and outlives the section; the section attaches its query field
// to it (searchFocus.attach(entry)) and never takes the focus by itself.
std::unique_ptr<Gtk::Widget> makeSearchScreen(UiContext& ctx, FocusNode& searchFocus);

}  // namespace nurvel::ui
