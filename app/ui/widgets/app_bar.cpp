/*
 * Lays out the bar as a horizontal box: a back button at the start, an expanding title that ends
 * in an ellipsis, and a box of actions packed at the end. The back button stays hidden until
 * setBackAction stores a callback, and its click always goes through onBack_, so a new callback
 * reuses the same button.
 */
#include "ui/widgets/app_bar.h"
#include "ui/widgets/accessible.h"

#include <gtkmm/image.h>

namespace nurvel::ui {

AppBar::AppBar()
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4), actions_(Gtk::ORIENTATION_HORIZONTAL, 2) {
  get_style_context()->add_class("app-bar");
  // The back arrow points to the start side; the icon theme gives the mirrored picture in
  // right-to-left layout.
  auto* arrow = Gtk::make_managed<Gtk::Image>();
  arrow->set_from_icon_name("go-previous-symbolic", Gtk::ICON_SIZE_BUTTON);
  arrow->set_pixel_size(20);
  back_.add(*arrow);
  back_.set_relief(Gtk::RELIEF_NONE);
  setTooltipAndName(back_, "رجوع");
  back_.get_style_context()->add_class("app-bar-back");
  back_.set_valign(Gtk::ALIGN_CENTER);
  back_.signal_clicked().connect([this]() {
    if (onBack_) onBack_();
  });
  pack_start(back_, Gtk::PACK_SHRINK);
  // show_all first shows the arrow inside the button; no_show_all then keeps the bar's later
  // show_all from showing the button, which only setBackAction makes visible.
  back_.show_all();
  back_.set_no_show_all(true);
  back_.hide();

  title_.get_style_context()->add_class("app-bar-title");
  title_.set_xalign(0);
  title_.set_ellipsize(Pango::ELLIPSIZE_END);
  title_.set_valign(Gtk::ALIGN_CENTER);
  pack_start(title_, Gtk::PACK_EXPAND_WIDGET);

  actions_.get_style_context()->add_class("app-bar-actions");
  actions_.set_valign(Gtk::ALIGN_CENTER);
  actions_.set_margin_end(4);
  pack_end(actions_, Gtk::PACK_SHRINK);
  show_all();
}

void AppBar::setBackAction(std::function<void()> onBack) {
  onBack_ = std::move(onBack);
  // An empty function hides the button again.
  back_.set_visible(static_cast<bool>(onBack_));
}

void AppBar::addAction(Gtk::Widget& action) {
  actions_.pack_start(action, Gtk::PACK_SHRINK);
  action.show();
}

void AppBar::clearActions() {
  // get_children returns a separate vector, so removing children during the loop does not disturb
  // it.
  for (Gtk::Widget* c : actions_.get_children()) actions_.remove(*c);
}

void AppBar::setScrolledUnder(bool under) {
  auto ctx = get_style_context();
  // The class is added or removed each call; the style sheet gives it the raised look.
  if (under) ctx->add_class("scrolled-under");
  else ctx->remove_class("scrolled-under");
}

}  // namespace nurvel::ui
