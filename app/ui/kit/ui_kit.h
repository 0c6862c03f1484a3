#pragma once
// Small views shared by the screen and its dialogs.

#include <QMargins>

#include <initializer_list>
#include <optional>

class QAbstractButton;
class QColor;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QScrollArea;
class QWidget;

// The common frame of every dropdown selector: a rounded light warm-grey box (radius 10) around
// the control, padded 12 x 4 unless `padding` is given, fixed to `width` when one is given. The
// frame takes ownership of the control and adds no behaviour of its own.
QWidget *dropdownBox(QWidget *control, std::optional<QMargins> padding = std::nullopt,
                     std::optional<int> width = std::nullopt);

// A popup menu drawn as a white rounded card (the style sheet's "card" menu): the window around
// its rounded corners is transparent and it casts no square shadow of the window system.
QMenu *cardMenu(QWidget *parent);

// The application's drop-down: a combo box with a drawn chevron whose list marks the current
// entry with a check. `look` is "dropdown" (plain text) or "denseDropdown" (bold green text, for
// the compact setting rows). A wheel over it changes nothing unless `wheelChangesValue`.
QComboBox *dropdown(const char *look = "dropdown", bool wheelChangesValue = true, QWidget *parent = nullptr);

// A scrolling area on white as tall as its content wants: a dialog holding it is as tall as its
// content, and it scrolls only when the window is too small.
QScrollArea *fittingScroll(QWidget *content);

// A list item: a small round dot in `dot`, level with the middle of the label's first line, and
// the label (word-wrapped) beside it. The row takes the label.
QWidget *bulletLine(QLabel *label, const QColor &dot);

// Enter (Return, or the keypad's Enter) in any of `fields` presses `submit` as a click does, which
// a disabled button ignores: every field of a form submits it. Null fields are skipped.
void submitOnEnter(std::initializer_list<QLineEdit *> fields, QAbstractButton *submit);
