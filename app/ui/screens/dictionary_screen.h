#pragma once
// Section 3 of the home shell (the lexicons), and the same screen as a pushed lookup page.
#include <memory>
#include <string>

#include <gtkmm/widget.h>

#include "ui/app_context.h"

namespace nurvel::ui {

class Page;

// The shell passes an empty initial query "".
std::unique_ptr<Gtk::Widget> makeDictionaryScreen(UiContext& ctx, const std::string& initialQuery);

// The lookup page opened from a hadith page's dictionary button.
std::unique_ptr<Page> makeDictionaryLookupPage(UiContext& ctx, const std::string& initialQuery);

}  // namespace nurvel::ui
