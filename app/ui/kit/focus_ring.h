#pragma once
// The keyboard focus drawn in the application's look: one rounded ring around the focused button,
// drop-down or tab bar, in the accent colour (white over the header's green and the board's dark
// bars: a control marked with markOnDark). It shows only while the focus is moved by the keyboard,
// from a Tab or Shift+Tab (and a view handing the focus on meanwhile) until the next click. The
// style sheet draws no focus of its own, so no control shows the style's rectangle inside its
// rounded shape.

class QWidget;

namespace focus_ring {

// Follows the focus of the running application from now on; once per process.
void install();

// The ring around `control` is drawn in white, for a control on a dark or coloured ground.
void markOnDark(QWidget *control);

// The control the ring is shown around now, or null.
QWidget *ringedControl();

}  // namespace focus_ring
