#pragma once
// Arabic is the application's only language, whatever the desktop's locale: the toolkit's own
// texts (the text-field menu, standard tooltips) come from its Arabic translations, and every
// widget is laid out right to left.
namespace nurvel::ui {

// Points gettext at the Arabic catalogues (also under the "C" locale, where gettext would
// otherwise translate nothing) and makes right to left the default direction. Safe to call
// more than once; call it on the UI thread before the first widget of the application.
void useArabicEverywhere();

}  // namespace nurvel::ui
