#include "stations/ui/StationLook.h"

#include <QWidget>

namespace vc::stationlook {

QFont large(int pixels, bool bold)
{
    QFont f;
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

void paintByName(QWidget *w, const QColor &colour)
{
    // Set only when it changes: the step display repaints every 100 ms, and a new style sheet restyles the
    // widget each time.
    const QString sheet = colour.isValid()
                              ? QStringLiteral("#%1 { background-color: %2; }").arg(w->objectName(), colour.name())
                              : QString();
    if (w->styleSheet() == sheet)
        return;
    w->setAttribute(Qt::WA_StyledBackground, true);
    w->setStyleSheet(sheet);
}

} // namespace vc::stationlook
