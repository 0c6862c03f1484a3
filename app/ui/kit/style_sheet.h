#pragma once
// The application's one style sheet (assets/style/app.qss, built into the library), installed once
// at start. Widgets choose their look with an object name or a dynamic property the sheet keys on
// ("look" on buttons and labels), never with a style string of their own.

#include <QString>

class QWidget;

namespace theme {

// The sheet with every "@role" replaced by the role's colour (theme.h); an unknown name stays as it is.
QString styleSheet();

// The sheet's text with the roles replaced, for any sheet text (the tests feed their own).
QString resolveRoles(const QString &sheet);

// The application's palette, font, style sheet, focus ring (focus_ring.h) and keyboard rules
// (keyboard_rules.h), installed on the running QApplication. The font names Noto Sans CJK SC
// first, so that Chinese text takes the Simplified Chinese glyph forms and digits and Latin
// letters come from the same family's own Latin, never from another fallback.
void installLook();

// Gives `widget` the look `look` ("primary", "secondary", "text", "danger", "muted" ...) and
// re-polishes it, so that a change after the widget is shown is drawn at once.
void setLook(QWidget *widget, const char *look);

}  // namespace theme
