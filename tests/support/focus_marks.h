#pragma once
// Test-only: whether the focused control shows where the focus is, as a player sees it. A field
// the player types into marks it by its own outline in the accent green; every other control by
// the kit's focus ring, whole and inside the window.

#include "ui/kit/focus_ring.h"
#include "ui/kit/theme.h"

#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QString>
#include <QTextEdit>
#include <QWidget>

#include <cstdlib>
#include <optional>

namespace testsupport {

// A field the player types into (not one only read).
inline bool typedInto(const QWidget *w)
{
    if (auto *line = qobject_cast<const QLineEdit *>(w))
        return !line->isReadOnly();
    if (auto *text = qobject_cast<const QTextEdit *>(w))
        return !text->isReadOnly();
    if (auto *plain = qobject_cast<const QPlainTextEdit *>(w))
        return !plain->isReadOnly();
    return false;
}

// The field's outline, at the middle of its left edge, is the accent green (or the palette's
// highlight, the same green's tone).
inline bool showsFocusOutline(QWidget *field)
{
    const QImage shot = field->grab().toImage();
    const qreal ratio = shot.devicePixelRatio();
    for (const QColor &green : {theme::color(theme::Role::accent), theme::color(theme::Role::brand)})
        for (int x : {0, 1}) {
            const QColor seen = shot.pixelColor(QPoint(x, field->height() / 2) * ratio);
            if (std::abs(seen.red() - green.red()) + std::abs(seen.green() - green.green())
                    + std::abs(seen.blue() - green.blue())
                < 120)
                return true;
        }
    return false;
}

// What is wrong with how the focused `stop` shows its focus in `window`, or nothing.
inline std::optional<QString> focusMarkProblem(QWidget *stop, QWidget *window)
{
    const QString name =
        QStringLiteral("%1 %2").arg(QString::fromLatin1(stop->metaObject()->className()), stop->objectName());
    const QRect control(stop->mapTo(window, QPoint(0, 0)), stop->size());
    if (typedInto(stop)) {
        if (!window->rect().contains(control))
            return name + QStringLiteral(" lies outside the window");
        if (!showsFocusOutline(stop))
            return QStringLiteral("no outline on ") + name;
        return std::nullopt;
    }
    if (focus_ring::ringedControl() != stop)
        return QStringLiteral("no ring on ") + name;
    const QRect ring = focus_ring::ringGeometry();
    if (!window->rect().contains(ring) || !ring.contains(control.center()))
        return QStringLiteral("the ring of ") + name + QStringLiteral(" lies outside the window");
    return std::nullopt;
}

}  // namespace testsupport
