#pragma once
// Small line icons of the sound and voice views, drawn with QPainter (no icon font needed).

#include <QColor>
#include <QIcon>

namespace sound_icons {

QIcon play(const QColor &color);
QIcon close(const QColor &color);
// Three sliders: the sound settings' mark.
QIcon tune(const QColor &color);
// A loudspeaker with sound waves.
QIcon speaker(const QColor &color);

}  // namespace sound_icons
