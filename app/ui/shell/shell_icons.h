#pragma once
// The line icons of the header, its menus and the game-flow dialogs, drawn with QPainter on a
// 24 x 24 grid (no icon font needed). The game screen's own controls use ui/kit/icons.h.

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

enum class ShellIcon {
    fullscreen, exitFullscreen, history, bell, folderOpen, save, musicNote, musicOff, moreVert,
    feedback, info, systemUpdate, login, logout, person, personRemove, trendingUp, lock, chevronDown,
    robot, people, school, tune, trophy, cloudUpload, pushPin, touch, close, stones,
};

void paintShellIcon(QPainter &painter, ShellIcon icon, const QRectF &box, const QColor &color);
// The icon as a QIcon for menus and buttons.
QIcon shellIcon(ShellIcon icon, const QColor &color, int side = 20);
