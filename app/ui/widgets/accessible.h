#pragma once
// What assistive technology (a screen reader, over AT-SPI) learns about our widgets beyond
// what GTK tells it by itself: the names of controls that show only an icon, and accessible
// objects for the widgets GTK has none for (a card that opens something, a paragraph we lay
// out ourselves).
#include <functional>
#include <string>

#include <atk/atk.h>
#include <glibmm/ustring.h>
#include <gtkmm/widget.h>

namespace nurvel::ui {

// The control's tooltip, which is also what a screen reader calls it: an icon button's only
// words are its tooltip.
void setTooltipAndName(Gtk::Widget& widget, const Glib::ustring& text);

// The name a screen reader gives the widget.
void setAccessibleName(Gtk::Widget& widget, const Glib::ustring& name);

// An accessible object with the push-button role and one "click" action that runs `activate`
// later on the main loop (an assistive tool waits for the action's answer, not for what it
// opens). Children are the widget's children. For Gtk::Widget::get_accessible_vfunc; the
// caller keeps the returned reference and calls releaseAccessible when the widget goes.
AtkObject* createActivatableAccessible(GtkWidget* widget, std::function<void()> activate);

// A button's accessible object with the toggle-button role, checkable, and checked while the
// widget carries the CHECKED state flag: for buttons whose owner decides the selection (chips).
// Call notifyChecked after changing the flag.
AtkObject* createCheckableButtonAccessible(GtkWidget* widget);
void notifyChecked(Gtk::Widget& widget, bool checked);

// An accessible object with the text role whose AtkText reads `text()`: for widgets that draw
// their text themselves.
AtkObject* createTextAccessible(GtkWidget* widget, std::function<std::string()> text);

// Detaches an accessible made above from its widget and drops the caller's reference.
void releaseAccessible(AtkObject*& accessible);

// "collection number: first words" for a card: the reference and at most `words` words of the
// text, with an ellipsis when the text goes on.
std::string cardAccessibleName(const std::string& reference, const std::string& text, int words = 8);

}  // namespace nurvel::ui
