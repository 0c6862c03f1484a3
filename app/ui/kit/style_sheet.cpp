/*
 * Turns the sheet's "@role" tokens into colours and puts the result on the application.
 * styleSheet() reads the built-in file and hands its text to resolveRoles(), which looks each name
 * up in kRoleNames and takes the colour from colorName(). installLook() needs a QApplication to
 * exist; setLook() then switches single widgets between the looks the sheet defines.
 */
#include "ui/kit/style_sheet.h"

#include "ui/kit/focus_ring.h"
#include "ui/kit/keyboard_rules.h"
#include "ui/kit/theme.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QRegularExpression>
#include <QStyle>
#include <QWidget>

#include <utility>

namespace theme {

namespace {

// The names a sheet may use. A role missing from this table, such as those of the board and the
// stones, cannot be reached from a sheet: its token would stay as plain text.
const std::pair<const char *, Role> kRoleNames[] = {
    {"accent", Role::accent},
    {"accentHover", Role::accentHover},
    {"accentSoft", Role::accentSoft},
    {"accentSelected", Role::accentSelected},
    {"accentWash", Role::accentWash},
    {"accentWashStrong", Role::accentWashStrong},
    {"accentLine", Role::accentLine},
    {"accentMuted", Role::accentMuted},
    {"onAccent", Role::onAccent},
    {"text", Role::text},
    {"onSurface", Role::onSurface},
    {"brand", Role::brand},
    {"brandWash", Role::brandWash},
    {"secondaryText", Role::secondaryText},
    {"mutedText", Role::mutedText},
    {"disabledText", Role::disabledText},
    {"iconInk", Role::iconInk},
    {"border", Role::border},
    {"borderStrong", Role::borderStrong},
    {"surface", Role::surface},
    {"surfaceWarm", Role::surfaceWarm},
    {"page", Role::page},
    {"switchOff", Role::switchOff},
    {"danger", Role::danger},
    {"dangerHover", Role::dangerHover},
    {"dangerSoft", Role::dangerSoft},
    {"dangerMuted", Role::dangerMuted},
    {"alert", Role::alert},
    {"warning", Role::warning},
    {"caution", Role::caution},
    {"cautionText", Role::cautionText},
    {"recording", Role::recording},
    {"info", Role::info},
    {"infoSoft", Role::infoSoft},
    {"noticeBrown", Role::noticeBrown},
    {"noticeGreen", Role::noticeGreen},
    {"scrollHandle", Role::scrollHandle},
    {"shadow", Role::shadow},
    {"darkCapsule", Role::darkCapsule},
};

}  // namespace

QString resolveRoles(const QString &sheet)
{
    // The match takes the longest run of letters, so "@accentSoft" is never read as "@accent"
    // followed by "Soft". A digit, hyphen or semicolon ends the name.
    static const QRegularExpression token(QStringLiteral("@([A-Za-z]+)"));
    QString out;
    out.reserve(sheet.size());
    qsizetype last = 0;
    for (auto it = token.globalMatch(sheet); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(sheet).mid(last, m.capturedStart() - last);
        // Starts as the whole token with its "@", which is what goes out when no name in the table
        // matches.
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
    // When the resource cannot be opened the sheet is empty, and the application runs on its
    // palette and font alone.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return resolveRoles(QString::fromUtf8(file.readAll()));
}

void installLook()
{
    QApplication::setPalette(palette());
    QFont font = QApplication::font();
    font.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans SC"), QStringLiteral("Noto Sans"),
                      QStringLiteral("DejaVu Sans")});
    QApplication::setFont(font);
    // The calls above do not reach the windows that exist already (the host's, made before the
    // library starts): they would keep the old font and palette, and so would every widget built
    // under them ("·" from another font, rows of other heights).
    for (QWidget *window : QApplication::topLevelWidgets()) {
        // sendEvent() delivers before it returns, so the events can live on the stack.
        QEvent fontChange(QEvent::ApplicationFontChange);
        QCoreApplication::sendEvent(window, &fontChange);
        QEvent paletteChange(QEvent::ApplicationPaletteChange);
        QCoreApplication::sendEvent(window, &paletteChange);
    }
    qApp->setStyleSheet(styleSheet());
    focus_ring::install();
    keyboard_rules::install();
}

void setLook(QWidget *widget, const char *look)
{
    // A widget without the property reads as an empty string. Leaving early spares the restyling
    // when the look is already set.
    if (widget->property("look").toString() == QLatin1String(look))
        return;
    widget->setProperty("look", QString::fromLatin1(look));
    // Qt does not match property selectors again when a dynamic property changes; taking the style
    // off and putting it on makes it do so.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

}  // namespace theme
