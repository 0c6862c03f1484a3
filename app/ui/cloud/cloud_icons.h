#pragma once
// Line icons of the cloud views (notices, history, sharing, growth report, feedback), drawn with
// QPainter on a 24 x 24 grid like the screen's own icons.

#include <QColor>
#include <QIcon>

enum class CloudIcon { bell, history, trend, share, link, remove, feedback, image, close, campaign };

QIcon cloudIcon(CloudIcon icon, const QColor &color);
// The icon drawn into a square of `side` logical pixels.
QPixmap cloudPixmap(CloudIcon icon, const QColor &color, int side);
