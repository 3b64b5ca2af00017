#pragma once
// Text fields keep showing their hint (placeholder text) while they have the focus and are
// still empty: GTK 3 hides it on focus, and the fields that take the focus on arrival (the
// lexicon and catalog searches) would never show it at all.
// They also keep the caret of an empty right-to-left field on the right: GTK 3 lays an empty
// focused field out in the keyboard layout's direction, so a Latin layout put it on the left.
namespace nurvel::ui {

// Makes every text field of the process, present and future, keep its hint until the user
// types, with the caret of an empty right-to-left field on its start side. Idempotent.
void keepFieldHintsUntilTyping();

}  // namespace nurvel::ui
