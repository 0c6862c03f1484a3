/*
 * Turns an icon and a colour into ink on a painter, a pixmap or a multi-resolution QIcon. Every
 * route ends in the colour overload of paintIcon, which asks a shared cache for the parsed SVG in
 * that ink and applies the colour's alpha as painter opacity. The role overloads only look up the
 * colour first. The cache is a plain static without a lock, so drawing belongs on one thread.
 */
#include "ui/kit/icons.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <array>
#include <memory>

namespace {

constexpr std::array kNames = {
    "touchApp",     "school",       "error",         "refresh",   "hourglass",    "robot",        "campaign",
    "people",       "undo",         "pass",          "judge",     "flag",         "review",       "settings",
    "chat",         "close",        "check",         "stop",      "layersClear",  "fullscreen",   "exitFullscreen",
    "timeline",     "chevronsLeft", "chevronsRight", "backspace", "sweep",        "firstPage",    "lastPage",
    "chevronLeft",  "chevronRight", "chevronDown",   "play",      "pause",        "grid",         "pin",
    "rank",         "stones",       "touch",         "flask",     "teach",        "trend",        "discussion",
    "bulb",         "speaker",      "soundWave",     "enter",     "mic",          "history",      "bell",
    "folderOpen",   "save",         "musicNote",     "musicOff",  "moreVert",     "feedback",     "info",
    "systemUpdate", "login",        "logout",        "person",    "personCircle", "personRemove", "lock",
    "tune",         "trophy",       "cloudUpload",   "share",     "link",         "remove",       "image",
    "cake",         "calendar",     "camera",        "crop",      "qr",           "warning",      "clear",
    "openInNew",    "wechat",       "checkCircle",   "sparkle",   "document",
};
// Compares only the last index with the count, so two swapped names would still compile: a new
// icon goes at the same position in both lists.
static_assert(int(Icon::document) + 1 == int(kNames.size()), "every icon has a name, in the enum's order");

constexpr auto kIcons = [] {
    std::array<Icon, kNames.size()> icons{};
    for (std::size_t i = 0; i < icons.size(); ++i)
        icons[i] = Icon(i);
    return icons;
}();

// One parsed drawing per icon and ink colour: a screen uses a handful of tints, so the cache
// stays small; it is emptied should something paint in an unbounded range of colours.
QSvgRenderer &renderer(Icon icon, QRgb ink)
{
    static QHash<quint64, std::shared_ptr<QSvgRenderer>> cache;
    // The icon's index sits above bit 32 and the red, green and blue below: school (1) in 0x336699
    // gives 0x100336699. Alpha is left out, so different strengths of one tint share a drawing.
    const quint64 key = (quint64(icon) << 32) | (ink & RGB_MASK);
    if (auto found = cache.constFind(key); found != cache.constEnd())
        return **found;
    // Emptying destroys the renderers, so a returned reference is good only until a later call;
    // paintIcon uses it at once.
    if (cache.size() >= 512)
        cache.clear();
    QFile file(QStringLiteral(":/assets/icons/%1.svg").arg(iconName(icon)));
    // A drawing that cannot be opened becomes an empty renderer that paints nothing, and it is
    // cached like the others.
    QByteArray drawing = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    // The ink has to be written into the SVG text before parsing; name() gives it as #rrggbb.
    drawing.replace("currentColor", QColor(ink).name().toLatin1());
    auto made = std::make_shared<QSvgRenderer>(drawing);
    cache.insert(key, made);
    return *made;
}

QPixmap drawn(Icon icon, const QColor &color, int side, qreal inset, qreal ratio)
{
    QPixmap pixmap(QSize(side, side) * ratio);
    // Set before the painter opens, so that drawing is in logical pixels: side 20 at ratio 2 is a
    // 40-pixel image still addressed as 20 x 20.
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintIcon(painter, icon, QRectF(0, 0, side, side).adjusted(inset, inset, -inset, -inset), color);
    return pixmap;
}

}  // namespace

std::span<const Icon> allIcons()
{
    return kIcons;
}

QString iconName(Icon icon)
{
    return QString::fromLatin1(kNames.at(std::size_t(icon)));
}

void paintIcon(QPainter &painter, Icon icon, const QRectF &box, const QColor &color)
{
    // A 40 x 24 box gives a 24 square starting 8 from the left. An inset of half the side or more
    // leaves no square, and nothing is drawn.
    const qreal side = std::min(box.width(), box.height());
    if (side <= 0 || color.alpha() == 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Multiplied rather than set, so an icon inside something already half faded fades with it.
    painter.setOpacity(painter.opacity() * color.alphaF());
    renderer(icon, qRgb(color.red(), color.green(), color.blue()))
        .render(&painter, QRectF(box.center() - QPointF(side / 2, side / 2), QSizeF(side, side)));
    painter.restore();
}

void paintIcon(QPainter &painter, Icon icon, const QRectF &box, theme::Role role)
{
    paintIcon(painter, icon, box, theme::color(role));
}

QPixmap iconPixmap(Icon icon, const QColor &color, int side, qreal inset)
{
    // Without an application object there is no screen to ask, and the ratio falls back to 1.
    return drawn(icon, color, side, inset, qGuiApp ? qGuiApp->devicePixelRatio() : 1.0);
}

QIcon makeIcon(Icon icon, const QColor &color, int side, qreal inset, const QColor &disabled)
{
    QIcon result;
    for (const qreal ratio : {1.0, 2.0}) {
        result.addPixmap(drawn(icon, color, side, inset, ratio));
        // Without a valid colour no disabled pixmap is added, and QIcon derives that look from the
        // normal one.
        if (disabled.isValid())
            result.addPixmap(drawn(icon, disabled, side, inset, ratio), QIcon::Disabled);
    }
    return result;
}

QIcon makeIcon(Icon icon, theme::Role role, int side, qreal inset)
{
    // The role becomes a fixed colour here, and the finished pixmaps keep it.
    return makeIcon(icon, theme::color(role), side, inset);
}
