#include "ui/widgets/field_hint.h"

#include <gtk/gtk.h>

namespace nurvel::ui {
namespace {

constexpr const char* kHooked = "nurvel-field-hint";
// The hint is drawn in the field's text colour at this opacity (the dimmed text of the style
// sheet, which meets AA contrast on every surface).
constexpr double kHintOpacity = 0.7;

gboolean drawHint(GtkWidget* widget, cairo_t* cr, gpointer) {
  GtkEntry* entry = GTK_ENTRY(widget);
  const gchar* hint = gtk_entry_get_placeholder_text(entry);
  if (!gtk_widget_has_focus(widget) || !hint || !*hint || gtk_entry_get_text_length(entry) > 0) return FALSE;
  // GTK draws the hint itself when the field has no focus; this only fills the focused case.
  GdkRectangle area;
  gtk_entry_get_text_area(entry, &area);
  PangoLayout* layout = gtk_widget_create_pango_layout(widget, hint);
  int width = 0, height = 0;
  pango_layout_get_pixel_size(layout, &width, &height);
  const bool rtl = gtk_widget_get_direction(widget) == GTK_TEXT_DIR_RTL;
  const double x = rtl ? area.x + area.width - width : area.x;
  const double y = area.y + (area.height - height) / 2.0;
  GdkRGBA colour;
  gtk_style_context_get_color(gtk_widget_get_style_context(widget), gtk_widget_get_state_flags(widget), &colour);
  cairo_save(cr);
  cairo_rectangle(cr, area.x, area.y, area.width, area.height);
  cairo_clip(cr);
  cairo_set_source_rgba(cr, colour.red, colour.green, colour.blue, colour.alpha * kHintOpacity);
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, layout);
  cairo_restore(cr);
  g_object_unref(layout);
  return FALSE;
}

constexpr const char* kOwnAlignment = "nurvel-field-alignment";

// An empty focused field takes the keyboard layout's direction and aligns its (empty) line by
// it; mirroring the field's own alignment while that direction is left to right puts the caret
// where a right-to-left field starts. Any typed text brings the own alignment back.
void placeEmptyCaret(GtkEntry* entry) {
  GtkWidget* widget = GTK_WIDGET(entry);
  const auto own = static_cast<float>(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(entry), kOwnAlignment))) / 1000.0f;
  GdkKeymap* keymap = gdk_keymap_get_for_display(gtk_widget_get_display(widget));
  const bool mirrored = gtk_widget_get_direction(widget) == GTK_TEXT_DIR_RTL && gtk_widget_has_focus(widget) &&
                        gtk_entry_get_text_length(entry) == 0 && gdk_keymap_get_direction(keymap) != PANGO_DIRECTION_RTL;
  const float wanted = mirrored ? 1.0f - own : own;
  if (gtk_entry_get_alignment(entry) != wanted) gtk_entry_set_alignment(entry, wanted);
}

gboolean onRealize(GSignalInvocationHint*, guint, const GValue* values, gpointer) {
  GObject* object = G_OBJECT(g_value_get_object(&values[0]));
  if (GTK_IS_ENTRY(object) && !g_object_get_data(object, kHooked)) {
    g_object_set_data(object, kHooked, GINT_TO_POINTER(1));
    // A field without a label is called by its hint, which says what to type there.
    const gchar* hint = gtk_entry_get_placeholder_text(GTK_ENTRY(object));
    AtkObject* accessible = gtk_widget_get_accessible(GTK_WIDGET(object));
    const gchar* name = atk_object_get_name(accessible);
    if (hint && *hint && (!name || !*name)) atk_object_set_name(accessible, hint);
    g_signal_connect_after(object, "draw", G_CALLBACK(drawHint), nullptr);
    // The hint and the empty field's caret place go with the focus and the text.
    g_object_set_data(object, kOwnAlignment,
                      GINT_TO_POINTER(static_cast<int>(gtk_entry_get_alignment(GTK_ENTRY(object)) * 1000.0f + 0.5f)));
    g_signal_connect(object, "notify::has-focus", G_CALLBACK(+[](GtkWidget* w, GParamSpec*, gpointer) {
                       placeEmptyCaret(GTK_ENTRY(w));
                       gtk_widget_queue_draw(w);
                     }), nullptr);
    g_signal_connect(object, "changed", G_CALLBACK(+[](GtkEditable* e, gpointer) { placeEmptyCaret(GTK_ENTRY(e)); }),
                     nullptr);
    placeEmptyCaret(GTK_ENTRY(object));
  }
  return TRUE;  // stay installed
}

}  // namespace

void keepFieldHintsUntilTyping() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  g_signal_add_emission_hook(g_signal_lookup("realize", GTK_TYPE_WIDGET), 0, onRealize, nullptr, nullptr);
}

}  // namespace nurvel::ui
