#pragma once
// Text fields keep showing their hint (placeholder text) while they have the focus and are
// still empty: GTK 3 hides it on focus, and the fields that take the focus on arrival (the
// lexicon and catalog searches) would never show it at all.
namespace nurvel::ui {

// Makes every text field of the process, present and future, keep its hint until the user
// types. Idempotent.
void keepFieldHintsUntilTyping();

}  // namespace nurvel::ui
