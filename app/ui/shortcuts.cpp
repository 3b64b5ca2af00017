#include "ui/shortcuts.h"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/builder.h>
#include <gtkmm/editable.h>

#include "core/app_settings.h"
#include "core/preferences_store.h"
#include "ui/bookmarks_screen.h"
#include "ui/home_shell.h"
#include "ui/navigator.h"

namespace nurvel::ui {
namespace {

constexpr const char* kShortcutsResource = "/org/sarvel/hadith/ui/shortcuts.ui";
constexpr guint kMouseBackButton = 8;

// Other keyboard layouts (Arabic among them) put another character on the K key; read the key
// in the first layout group, as the toolkit's own accelerators do.
guint latinKeyval(GdkEventKey* event) {
  guint keyval = event->keyval;
  if (keyval < 0x100 || keyval == GDK_KEY_Escape || (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F35)) return keyval;
  GdkKeymap* keymap = gdk_keymap_get_for_display(gdk_window_get_display(event->window));
  guint latin = 0;
  if (gdk_keymap_translate_keyboard_state(keymap, event->hardware_keycode,
                                          GdkModifierType(event->state & GDK_SHIFT_MASK), 0, &latin, nullptr,
                                          nullptr, nullptr) &&
      latin < 0x100)
    return latin;
  return keyval;
}

}  // namespace

ShortcutAction shortcutFor(guint keyval, GdkModifierType state, bool handledByFocus) {
  const bool ctrl = state & GDK_CONTROL_MASK;
  const bool alt = state & GDK_MOD1_MASK;
  const bool shift = state & GDK_SHIFT_MASK;
  const bool meta = (state & (GDK_SUPER_MASK | GDK_HYPER_MASK)) || ((state & GDK_META_MASK) && !alt);
  const guint key = gdk_keyval_to_lower(keyval);
  if (!handledByFocus) {
    // Exactly one of Control or the command key, nothing else; key repeat fires again.
    if (key == GDK_KEY_k && !shift && !alt && ctrl != meta) return ShortcutAction::search;
    if (key == GDK_KEY_f && ctrl && !shift && !alt && !meta) return ShortcutAction::search;
    if (key == GDK_KEY_b && ctrl && !shift && !alt && !meta) return ShortcutAction::bookmarks;
    if (ctrl && !alt && !meta) {
      // Plus is Shift+= on most layouts; both count, with or without Shift.
      if (key == GDK_KEY_plus || key == GDK_KEY_equal || key == GDK_KEY_KP_Add) return ShortcutAction::fontLarger;
      if (key == GDK_KEY_minus || key == GDK_KEY_underscore || key == GDK_KEY_KP_Subtract)
        return ShortcutAction::fontSmaller;
      if ((key == GDK_KEY_0 || key == GDK_KEY_KP_0 || key == GDK_KEY_KP_Insert) && !shift)
        return ShortcutAction::fontDefault;
      if (key == GDK_KEY_question || (key == GDK_KEY_slash && shift)) return ShortcutAction::help;
    }
    if (key == GDK_KEY_F1 && !ctrl && !alt && !shift && !meta) return ShortcutAction::help;
    if ((key == GDK_KEY_Left || key == GDK_KEY_KP_Left) && alt && !ctrl && !shift && !meta)
      return ShortcutAction::back;
    return ShortcutAction::none;
  }
  // Keys a text field or a list would use itself count only when the control let them pass.
  if ((key == GDK_KEY_Escape || key == GDK_KEY_BackSpace) && !ctrl && !alt && !shift && !meta)
    return ShortcutAction::back;
  return ShortcutAction::none;
}

AppShortcuts::AppShortcuts(UiContext& ctx, HomeShell& shell) : ctx_(ctx), shell_(shell) {}

AppShortcuts::~AppShortcuts() {
  keyBefore_.disconnect();
  keyAfter_.disconnect();
  button_.disconnect();
  delete help_;
}

void AppShortcuts::attach(Gtk::Window& window) {
  if (window_ == &window) return;
  keyBefore_.disconnect();
  keyAfter_.disconnect();
  button_.disconnect();
  window_ = &window;
  keyBefore_ = window.signal_key_press_event().connect([this](GdkEventKey* e) { return onKey(e, false); }, false);
  keyAfter_ = window.signal_key_press_event().connect([this](GdkEventKey* e) { return onKey(e, true); }, true);
  window.add_events(Gdk::BUTTON_PRESS_MASK);
  button_ = window.signal_button_press_event().connect([this](GdkEventButton* e) { return onButton(e); }, false);
}

bool AppShortcuts::onKey(GdkEventKey* event, bool handledByFocus) {
  GdkModifierType state = static_cast<GdkModifierType>(event->state);
  if (event->window) gdk_keymap_add_virtual_modifiers(gdk_keymap_get_for_display(gdk_window_get_display(event->window)), &state);
  ShortcutAction action = shortcutFor(event->window ? latinKeyval(event) : event->keyval, state, handledByFocus);
  // BackSpace in a text field deletes; never leave the page for it, even in an empty field.
  if (action == ShortcutAction::back && handledByFocus && event->keyval == GDK_KEY_BackSpace && window_) {
    if (dynamic_cast<Gtk::Editable*>(window_->get_focus())) action = ShortcutAction::none;
  }
  if (action == ShortcutAction::none) return false;
  if (action == ShortcutAction::back && ctx_.nav.depth() <= 1) return false;
  run(action);
  return true;
}

bool AppShortcuts::onButton(GdkEventButton* event) {
  if (event->type != GDK_BUTTON_PRESS || event->button != kMouseBackButton) return false;
  if (ctx_.nav.depth() <= 1) return false;
  back();
  return true;
}

void AppShortcuts::run(ShortcutAction action) {
  try {
    switch (action) {
      case ShortcutAction::search:
        while (ctx_.nav.depth() > 1) ctx_.nav.pop();
        shell_.focusSearch();
        break;
      case ShortcutAction::back: back(); break;
      case ShortcutAction::fontLarger: ctx_.settings.increaseFont(); break;
      case ShortcutAction::fontSmaller: ctx_.settings.decreaseFont(); break;
      case ShortcutAction::fontDefault: ctx_.settings.setFontSize(AppSettings::kDefaultFontSize); break;
      case ShortcutAction::bookmarks:
        if (!dynamic_cast<BookmarksScreen*>(ctx_.nav.top())) shell_.openBookmarks();
        break;
      case ShortcutAction::help: showHelp(); break;
      case ShortcutAction::none: break;
    }
  } catch (const PreferencesWriteError&) {
    // The setting changed for this run; the store reports the failed write itself.
  }
}

void AppShortcuts::back() {
  if (ctx_.nav.depth() > 1) ctx_.nav.pop();
}

void AppShortcuts::showHelp() {
  if (!help_) {
    auto builder = Gtk::Builder::create_from_resource(kShortcutsResource);
    Gtk::Window* window = nullptr;
    builder->get_widget("shortcuts", window);
    help_ = window;  // owned here: a top-level window has no parent to own it
    if (window_) help_->set_transient_for(*window_);
  }
  help_->show_all();
  help_->present();
}

}  // namespace nurvel::ui
