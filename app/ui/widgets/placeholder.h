#pragma once
// Stand-ins for screens that are not written yet: a centred line of text, and a page with a
// title and that line.
#include <memory>

#include <glibmm/ustring.h>
#include <gtkmm/widget.h>

#include "ui/navigator.h"

namespace nurvel::ui {

inline constexpr const char* kPlaceholderText = "هذا القسم قيد الإنشاء";

std::unique_ptr<Gtk::Widget> makePlaceholder(const Glib::ustring& text = kPlaceholderText);

class PlaceholderPage : public Page {
 public:
  PlaceholderPage(UiContext& ctx, const Glib::ustring& title,
                  const Glib::ustring& text = kPlaceholderText);
};

}  // namespace nurvel::ui
