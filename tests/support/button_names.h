#pragma once
// Test-only: the buttons under a widget that assistive technology could not name (a painted
// button with neither text nor tooltip nor a name of its own), as "class objectName" lines.

#include "qstring_printer.h"
#include "ui/kit/painted_button.h"

#include <QAccessible>
#include <QStringList>
#include <QWidget>

namespace testsupport {

inline QStringList unnamedButtons(const QWidget *root)
{
    QStringList unnamed;
    for (PaintedButton *button : root->findChildren<PaintedButton *>()) {
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(button);
        if (!accessible || accessible->text(QAccessible::Name).trimmed().isEmpty())
            unnamed << QStringLiteral("%1 %2").arg(QString::fromLatin1(button->metaObject()->className()),
                                                   button->objectName());
    }
    return unnamed;
}

}  // namespace testsupport
