#pragma once
// Small views shared by the screen and its dialogs.

#include <QMargins>

#include <optional>

class QWidget;

// The common frame of every dropdown selector: a rounded light warm-grey box (radius 10) around
// the control, padded 12 x 4 unless `padding` is given, fixed to `width` when one is given. The
// frame takes ownership of the control and adds no behaviour of its own.
QWidget *dropdownBox(QWidget *control, std::optional<QMargins> padding = std::nullopt,
                     std::optional<int> width = std::nullopt);
