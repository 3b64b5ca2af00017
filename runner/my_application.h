#pragma once

#include <gtk/gtk.h>

G_BEGIN_DECLS

// The desktop application object: registered with the type system as "MyApplication".
G_DECLARE_FINAL_TYPE(MyApplication, my_application, MY, APPLICATION, GtkApplication)

// Sets the program name to the application id and creates the (non-unique) application.
MyApplication* my_application_new();

// The arguments the application library's entry point receives (the command line without the
// program name), owned by the application; NULL before the command line is handled.
const gchar* const* my_application_get_entrypoint_arguments(MyApplication* self);

G_END_DECLS
