#include "ui/kit/style_sheet.h"

#include "ui/kit/theme.h"

#include <QFile>
#include <QRegularExpression>
#include <QStyle>
#include <QWidget>

#include <array>
#include <utility>

namespace theme {

namespace {

constexpr std::array<std::pair<const char *, Role>, 17> kRoleNames{{
    {"accent", Role::accent},
    {"accentHover", Role::accentHover},
    {"accentSoft", Role::accentSoft},
    {"accentMuted", Role::accentMuted},
    {"text", Role::text},
    {"mutedText", Role::mutedText},
    {"disabledText", Role::disabledText},
    {"border", Role::border},
    {"borderStrong", Role::borderStrong},
    {"surface", Role::surface},
    {"surfaceWarm", Role::surfaceWarm},
    {"switchOff", Role::switchOff},
    {"danger", Role::danger},
    {"dangerHover", Role::dangerHover},
    {"dangerSoft", Role::dangerSoft},
    {"warning", Role::warning},
    {"scrollHandle", Role::scrollHandle},
}};

}  // namespace

QString resolveRoles(const QString &sheet)
{
    static const QRegularExpression token(QStringLiteral("@([A-Za-z]+)"));
    QString out;
    out.reserve(sheet.size());
    qsizetype last = 0;
    for (auto it = token.globalMatch(sheet); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(sheet).mid(last, m.capturedStart() - last);
        QString replacement = m.captured(0);
        for (const auto &[name, role] : kRoleNames)
            if (m.capturedView(1) == QLatin1String(name))
                replacement = colorName(role);
        out += replacement;
        last = m.capturedEnd();
    }
    out += QStringView(sheet).mid(last);
    return out;
}

QString styleSheet()
{
    QFile file(QStringLiteral(":/assets/style/app.qss"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return resolveRoles(QString::fromUtf8(file.readAll()));
}

void setLook(QWidget *widget, const char *look)
{
    if (widget->property("look").toString() == QLatin1String(look))
        return;
    widget->setProperty("look", QString::fromLatin1(look));
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

}  // namespace theme
