/*
 * Defines three accessible object types, each registered once with GLib's type system as a
 * subclass of a toolkit accessible: a container with one "click" action that runs a stored
 * callback later on the main loop, a widget whose AtkText reads its characters from a stored text
 * callback, and a button that reports checkable and checked from its widget's CHECKED state flag.
 * The create functions bind a new instance to its widget, store a heap-allocated callback in it
 * and initialise it; finalize deletes that callback. releaseAccessible clears the widget first,
 * and every action and text query checks the widget, so they do nothing once their widget is gone.
 */
#include "ui/widgets/accessible.h"

#include <gtk/gtk-a11y.h>
#include <gtk/gtk.h>

#include <sstream>

#include "ui/main_loop.h"

namespace nurvel::ui {
namespace {

// --- An activatable container --------------------------------------------------------------

struct ActivatableAccessible {
  GtkContainerAccessible parent;
  // Heap-owned copy of the callback, set by createActivatableAccessible and deleted in
  // activatableFinalize; every reader checks it for null and for an empty function.
  std::function<void()>* activate;
};
struct ActivatableAccessibleClass {
  GtkContainerAccessibleClass parent_class;
};

GType activatableAccessibleType();
// Set in class_init to the parent class (the container accessible's), so initialize and finalize
// can chain up to it.
gpointer activatableParentClass = nullptr;

// Only action 0 exists; it refuses with FALSE while the widget is detached, insensitive or hidden,
// or when no callback is stored.
gboolean activatableDoAction(AtkAction* action, gint index) {
  auto* self = reinterpret_cast<ActivatableAccessible*>(action);
  GtkWidget* widget = gtk_accessible_get_widget(GTK_ACCESSIBLE(action));
  if (index != 0 || !widget || !gtk_widget_is_sensitive(widget) || !gtk_widget_get_visible(widget) ||
      !self->activate || !*self->activate)
    return FALSE;
  // Run from the main loop with the accessible kept alive; a widget destroyed meanwhile has
  // detached it, and then nothing runs.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        // The reference taken with g_object_ref when scheduling keeps this pointer valid;
        // g_object_unref runs as the destroy notifier once the source is removed.
        auto* acc = static_cast<ActivatableAccessible*>(data);
        // What the action opens may read the database: its failure goes where a click's would.
        if (gtk_accessible_get_widget(GTK_ACCESSIBLE(acc)) && acc->activate && *acc->activate) runGuarded(*acc->activate);
        return G_SOURCE_REMOVE;
      },
      g_object_ref(self), g_object_unref);
  // TRUE means the action was accepted; the callback itself runs later, on the idle source.
  return TRUE;
}

gint activatableNActions(AtkAction*) { return 1; }

// The name of the single action; any other index gives null.
const gchar* activatableActionName(AtkAction*, gint index) { return index == 0 ? "click" : nullptr; }

void activatableActionInit(AtkActionIface* iface) {
  iface->do_action = activatableDoAction;
  iface->get_n_actions = activatableNActions;
  iface->get_name = activatableActionName;
}

// The role is set after chaining up, so it is the one that stays.
void activatableInitialize(AtkObject* object, gpointer data) {
  ATK_OBJECT_CLASS(activatableParentClass)->initialize(object, data);
  object->role = ATK_ROLE_PUSH_BUTTON;
}

// Frees the callback the instance owns before chaining up; deleting a null pointer does nothing.
void activatableFinalize(GObject* object) {
  delete reinterpret_cast<ActivatableAccessible*>(object)->activate;
  G_OBJECT_CLASS(activatableParentClass)->finalize(object);
}

// The function-local static registers the type on the first call only; later calls return the
// cached GType, so the type name is registered once per process.
GType activatableAccessibleType() {
  static GType type = [] {
    GTypeInfo info{};
    info.class_size = sizeof(ActivatableAccessibleClass);
    // class_init runs when the class is first needed, on the first g_object_new, not at
    // registration.
    info.class_init = [](gpointer klass, gpointer) {
      activatableParentClass = g_type_class_peek_parent(klass);
      ATK_OBJECT_CLASS(klass)->initialize = activatableInitialize;
      G_OBJECT_CLASS(klass)->finalize = activatableFinalize;
    };
    info.instance_size = sizeof(ActivatableAccessible);
    // A subclass of the container accessible, so the widget's children are reported as this
    // object's children.
    GType t = g_type_register_static(GTK_TYPE_CONTAINER_ACCESSIBLE, "NurvelActivatableAccessible", &info, GTypeFlags(0));
    GInterfaceInfo action{};
    action.interface_init = [](gpointer iface, gpointer) { activatableActionInit(static_cast<AtkActionIface*>(iface)); };
    // The AtkAction interface is what gives the object its click; its methods are filled in by
    // activatableActionInit.
    g_type_add_interface_static(t, ATK_TYPE_ACTION, &action);
    return t;
  }();
  return type;
}

// --- Text drawn by the widget itself -------------------------------------------------------

struct TextAccessible {
  GtkWidgetAccessible parent;
  // Same ownership as the activatable callback: heap-owned, deleted in finalize, null until
  // createTextAccessible sets it.
  std::function<std::string()>* text;
};
struct TextAccessibleClass {
  GtkWidgetAccessibleClass parent_class;
};

gpointer textParentClass = nullptr;

// Calls the callback on every query, so the answers follow what the widget shows now; an empty
// string once the widget is detached or no callback is set.
std::string currentText(AtkText* text) {
  auto* self = reinterpret_cast<TextAccessible*>(text);
  if (!gtk_accessible_get_widget(GTK_ACCESSIBLE(text)) || !self->text || !*self->text) return {};
  return (*self->text)();
}

// Offsets are in characters, as AT-SPI counts them; -1 as the end means the end of the text.
gchar* textGetText(AtkText* text, gint start, gint end) {
  const std::string s = currentText(text);
  // Counted in characters, not bytes, so multi-byte UTF-8 text gives its letter count.
  const glong length = g_utf8_strlen(s.c_str(), static_cast<gssize>(s.size()));
  // For "abcd" (length 4), start 1 and end -1 give "bcd"; start 6 and end 2 move start to 2 and
  // give an empty string.
  if (end < 0 || end > length) end = static_cast<gint>(length);
  if (start < 0) start = 0;
  if (start > end) start = end;
  return g_utf8_substring(s.c_str(), start, end);
}

gint textCharacterCount(AtkText* text) {
  const std::string s = currentText(text);
  return static_cast<gint>(g_utf8_strlen(s.c_str(), static_cast<gssize>(s.size())));
}

gunichar textCharacterAt(AtkText* text, gint offset) {
  const std::string s = currentText(text);
  const glong length = g_utf8_strlen(s.c_str(), static_cast<gssize>(s.size()));
  // An offset outside the text gives the null character.
  if (offset < 0 || offset >= length) return 0;
  return g_utf8_get_char(g_utf8_offset_to_pointer(s.c_str(), offset));
}

// The text has no caret, so the offset is always 0.
gint textCaretOffset(AtkText*) { return 0; }

GType textAccessibleType() {
  static GType type = [] {
    GTypeInfo info{};
    info.class_size = sizeof(TextAccessibleClass);
    info.class_init = [](gpointer klass, gpointer) {
      textParentClass = g_type_class_peek_parent(klass);
      ATK_OBJECT_CLASS(klass)->initialize = [](AtkObject* object, gpointer data) {
        ATK_OBJECT_CLASS(textParentClass)->initialize(object, data);
        object->role = ATK_ROLE_TEXT;
      };
      G_OBJECT_CLASS(klass)->finalize = [](GObject* object) {
        // Frees the owned text callback before chaining up to the parent's finalize.
        delete reinterpret_cast<TextAccessible*>(object)->text;
        G_OBJECT_CLASS(textParentClass)->finalize(object);
      };
    };
    info.instance_size = sizeof(TextAccessible);
    // A widget accessible rather than a container one.
    GType t = g_type_register_static(GTK_TYPE_WIDGET_ACCESSIBLE, "NurvelTextAccessible", &info, GTypeFlags(0));
    GInterfaceInfo textInfo{};
    textInfo.interface_init = [](gpointer iface, gpointer) {
      auto* t = static_cast<AtkTextIface*>(iface);
      t->get_text = textGetText;
      t->get_character_count = textCharacterCount;
      t->get_character_at_offset = textCharacterAt;
      // Only these four AtkText methods are filled in.
      t->get_caret_offset = textCaretOffset;
    };
    g_type_add_interface_static(t, ATK_TYPE_TEXT, &textInfo);
    return t;
  }();
  return type;
}

// --- A button whose owner decides whether it is checked ------------------------------------

struct CheckableAccessible {
  GtkButtonAccessible parent;
};
struct CheckableAccessibleClass {
  GtkButtonAccessibleClass parent_class;
};

gpointer checkableParentClass = nullptr;

// States are computed on each request: the parent's set, plus CHECKABLE and, while the widget
// carries the CHECKED flag, CHECKED; a detached object gets the parent's set alone.
AtkStateSet* checkableStates(AtkObject* object) {
  AtkStateSet* states = ATK_OBJECT_CLASS(checkableParentClass)->ref_state_set(object);
  GtkWidget* widget = gtk_accessible_get_widget(GTK_ACCESSIBLE(object));
  if (!widget) return states;
  atk_state_set_add_state(states, ATK_STATE_CHECKABLE);
  if (gtk_widget_get_state_flags(widget) & GTK_STATE_FLAG_CHECKED) atk_state_set_add_state(states, ATK_STATE_CHECKED);
  return states;
}

GType checkableAccessibleType() {
  static GType type = [] {
    GTypeInfo info{};
    info.class_size = sizeof(CheckableAccessibleClass);
    info.class_init = [](gpointer klass, gpointer) {
      checkableParentClass = g_type_class_peek_parent(klass);
      ATK_OBJECT_CLASS(klass)->initialize = [](AtkObject* object, gpointer data) {
        ATK_OBJECT_CLASS(checkableParentClass)->initialize(object, data);
        // The toggle-button role, set after chaining up like the others.
        object->role = ATK_ROLE_TOGGLE_BUTTON;
      };
      ATK_OBJECT_CLASS(klass)->ref_state_set = checkableStates;
    };
    info.instance_size = sizeof(CheckableAccessible);
    // No interface is added; the action comes from the button accessible it derives from.
    return g_type_register_static(GTK_TYPE_BUTTON_ACCESSIBLE, "NurvelCheckableAccessible", &info, GTypeFlags(0));
  }();
  return type;
}

}  // namespace

// Each object below gets its widget at construction, as the toolkit's own do: without it, it
// reads as defunct, never showing, and a screen reader skips it and everything inside.
AtkObject* createCheckableButtonAccessible(GtkWidget* widget) {
  // atk_object_initialize runs the class's initialize, which is where the toggle-button role is
  // set.
  AtkObject* object = ATK_OBJECT(g_object_new(checkableAccessibleType(), "widget", widget, nullptr));
  atk_object_initialize(object, widget);
  return object;
}

void notifyChecked(Gtk::Widget& widget, bool checked) {
  // Only announces the change; a checkable accessible answers later queries from the widget's
  // state flag.
  atk_object_notify_state_change(gtk_widget_get_accessible(widget.gobj()), ATK_STATE_CHECKED, checked);
}

void setAccessibleName(Gtk::Widget& widget, const Glib::ustring& name) {
  atk_object_set_name(gtk_widget_get_accessible(widget.gobj()), name.c_str());
}

void setTooltipAndName(Gtk::Widget& widget, const Glib::ustring& text) {
  widget.set_tooltip_text(text);
  setAccessibleName(widget, text);
}

AtkObject* createActivatableAccessible(GtkWidget* widget, std::function<void()> activate) {
  auto* object = static_cast<ActivatableAccessible*>(g_object_new(activatableAccessibleType(), "widget", widget, nullptr));
  // Stored before atk_object_initialize and before anyone else holds the object, so no action can
  // find it unset.
  object->activate = new std::function<void()>(std::move(activate));
  atk_object_initialize(ATK_OBJECT(object), widget);
  return ATK_OBJECT(object);
}

AtkObject* createTextAccessible(GtkWidget* widget, std::function<std::string()> text) {
  auto* object = static_cast<TextAccessible*>(g_object_new(textAccessibleType(), "widget", widget, nullptr));
  object->text = new std::function<std::string()>(std::move(text));
  atk_object_initialize(ATK_OBJECT(object), widget);
  return ATK_OBJECT(object);
}

void releaseAccessible(AtkObject*& accessible) {
  if (!accessible) return;
  // Clearing the widget first makes a pending idle action and any later text or state query find
  // no widget, even while another reference keeps the object alive.
  gtk_accessible_set_widget(GTK_ACCESSIBLE(accessible), nullptr);
  // Drops the caller's reference; a scheduled action's own reference keeps the object until that
  // source is removed.
  g_object_unref(accessible);
  accessible = nullptr;
}

std::string cardAccessibleName(const std::string& reference, const std::string& text, int words) {
  std::istringstream in(text);
  std::string word;
  std::string out = reference + ": ";
  int n = 0;
  bool more = false;
  // Words are split on whitespace, so runs of spaces and newlines become one space; reference "X
  // 1" with "one two three" and words 2 gives "X 1: one two…", and empty text gives "X 1: ".
  while (in >> word) {
    if (n == words) {
      more = true;
      break;
    }
    if (n > 0) out += ' ';
    out += word;
    ++n;
  }
  if (more) out += "…";
  return out;
}

}  // namespace nurvel::ui
