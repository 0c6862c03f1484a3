#pragma once
// The application's drop-down, the warm frame every drop-down sits in, and the popup menu drawn
// as a white rounded card.

#include <QMargins>

#include <optional>

class QComboBox;
class QMenu;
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
