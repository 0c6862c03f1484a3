#pragma once
// The application's one icon set. Each icon is an SVG drawing on a 24 x 24 grid in
// assets/icons/<name>.svg (built into the library as ":/assets/icons/<name>.svg"); its ink is
// "currentColor", which takes the colour asked for at draw time, so one drawing serves every tint.

#include "ui/kit/theme.h"

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QString>

#include <span>

class QPainter;

enum class Icon {
    // the game screen's controls and the status banner
    touchApp,
    school,
    error,
    refresh,
    hourglass,
    robot,
    campaign,
    people,
    undo,
    pass,
    judge,
    flag,
    review,
    settings,
    chat,
    close,
    check,
    stop,
    layersClear,
    fullscreen,
    exitFullscreen,
    timeline,
    chevronsLeft,
    chevronsRight,
    // the board's toolbars, study and the settings cards
    backspace,
    sweep,
    firstPage,
    lastPage,
    chevronLeft,
    chevronRight,
    chevronDown,
    play,
    pause,
    grid,
    pin,
    rank,
    stones,
    touch,
    // review and the coach
    flask,
    teach,
    trend,
    discussion,
    bulb,
    speaker,
    soundWave,
    enter,
    mic,
    // the header's menus and the dialogs
    history,
    bell,
    folderOpen,
    save,
    musicNote,
    musicOff,
    moreVert,
    feedback,
    info,
    systemUpdate,
    login,
    logout,
    person,
    personCircle,
    personRemove,
    lock,
    tune,
    trophy,
    cloudUpload,
    share,
    link,
    remove,
    image,
    cake,
    calendar,
    camera,
    crop,
    qr,
    warning,
    clear,
    openInNew,
    wechat,
    checkCircle,
    sparkle,
    document,
};

// Every icon, in the enum's order.
std::span<const Icon> allIcons();
// The name of the icon's drawing ("<name>.svg").
QString iconName(Icon icon);

// Draws `icon` into the square centred in `box`, its ink in `color` (its alpha too).
void paintIcon(QPainter &painter, Icon icon, const QRectF &box, const QColor &color);
void paintIcon(QPainter &painter, Icon icon, const QRectF &box, theme::Role role);

// The icon in a transparent square of `side` logical pixels at the screen's pixel ratio, the
// drawing inset by `inset` on every side.
QPixmap iconPixmap(Icon icon, const QColor &color, int side, qreal inset = 0);
// The icon for buttons, menus and labels, sharp at one and two device pixels per pixel; with a
// valid `disabled` colour the disabled state is drawn in it.
QIcon makeIcon(Icon icon, const QColor &color, int side = 20, qreal inset = 0, const QColor &disabled = QColor());
QIcon makeIcon(Icon icon, theme::Role role, int side = 20, qreal inset = 0);
