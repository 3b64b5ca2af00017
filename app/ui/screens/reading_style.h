#pragma once
// The look of the reading screens (search section, hadith page, collections, book index and
// book reader): one CSS provider installed once for the screen, on top of the theme provider.
// Its rules only name theme colours (@nv_primary, @nv_raised, ...), so they follow the palette
// that the theme provider defines at the moment.
#include <string>

namespace nurvel::ui {

// Installs the provider on the default screen the first time it is called.
void ensureReadingStyle();

// The rules, for tests.
std::string readingCss();

}  // namespace nurvel::ui
