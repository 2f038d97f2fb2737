#pragma once
// Where the program puts its windows: always inside the available area of a screen (the desktop less the
// task bar), so a title bar, a tab or a button is never out of reach. Every place that moves a top-level
// window goes through here.

#include <QPoint>
#include <QRect>

class QWidget;

namespace vc {

// frame moved, and shrunk where it is larger, so that it lies inside available.
QRect fitInside(const QRect &frame, const QRect &available);

// Puts window (a top-level) centred on centre, with its frame inside the available area of the screen at
// centre (the window's own screen when no screen is there). A window larger than that area is made smaller.
void placeWindowCentredOn(QWidget *window, const QPoint &centre);

} // namespace vc
