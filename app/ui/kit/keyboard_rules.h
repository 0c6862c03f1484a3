#pragma once
// The keyboard's rules for every control of the application, kept here once instead of in each
// dialog: Enter and Return press the focused button as Space does; Tab and Shift+Tab leave a
// multi-line editor (a tab character is never typed into a form); Escape while a drop-down's list
// or a menu is open closes that popup only, never the dialog or the mode under it.

#include <initializer_list>

class QAbstractButton;
class QLineEdit;

namespace keyboard_rules {

// Applies the rules to the running application from now on; once for the application.
void install();

// Enter (Return, or the keypad's Enter) in any of `fields` presses `submit` as a click does, which
// a disabled button ignores: every field of a form submits it. Null fields are skipped.
void submitOnEnter(std::initializer_list<QLineEdit *> fields, QAbstractButton *submit);

}  // namespace keyboard_rules
