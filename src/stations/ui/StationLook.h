#pragma once
// What the station windows share in their looks: large type for what the operator reads from a distance, and
// panels coloured by the station's state.

#include <QColor>
#include <QFont>

class QWidget;

namespace vc::stationlook {

QFont large(int pixels, bool bold = true);

// Colours w's own background. By name, so the colour stays w's and does not reach the buttons on it. An
// invalid colour is w's design colour.
void paintByName(QWidget *w, const QColor &colour);

} // namespace vc::stationlook
