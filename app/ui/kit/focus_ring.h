#pragma once
// The keyboard focus drawn in the application's look: one rounded ring around the focused button,
// drop-down or tab bar, in the accent colour (white over the header's green and the board's dark
// bars: a control marked with markOnDark). It shows only while the focus is moved by the keyboard,
// from a Tab or Shift+Tab (and a view handing the focus on meanwhile) until the next click. The
// style sheet draws no focus of its own, so no control shows the style's rectangle inside its
// rounded shape.

#include <QRect>

class QWidget;

namespace focus_ring {

// Follows the focus of the running application from now on; once for the application.
void install();

// The ring around `control` is drawn in white, for a control on a dark or coloured ground.
void markOnDark(QWidget *control);

// The ring of `control` goes round `frame`, a box drawn around the control (a drop-down's frame):
// the ring follows the shape the player sees, not the control's own edge inside it.
void ringAround(QWidget *control, QWidget *frame);

// The ring of `control` goes round `part` of it (in its own coordinates): a control it paints
// itself, such as a button drawn in a list's row. Such a control takes the ring as a button does;
// an empty part shows none (the part is scrolled out of sight). Set again whenever the part moves.
void ringPart(QWidget *control, const QRect &part);

// The corner radius of the ring's inner edge around `control` (or around the frame it is ringed
// by); unset, half its shorter side up to 12.
void setRadius(QWidget *control, double radius);

// A control that is neither a button, a drop-down nor a tab bar (a scrolled text the arrows move)
// shows the ring too when the keyboard focuses it.
void showOn(QWidget *control);

// The control the ring is shown around now, or null.
QWidget *ringedControl();

// Where the ring lies in the window of its control (it never reaches past the window's edge);
// empty while no ring shows.
QRect ringGeometry();

}  // namespace focus_ring
