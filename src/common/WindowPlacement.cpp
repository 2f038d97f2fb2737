#include "common/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace vc {

QRect fitInside(const QRect &frame, const QRect &available)
{
    if (!available.isValid())
        return frame;
    const int width = std::min(frame.width(), available.width());
    const int height = std::min(frame.height(), available.height());
    const int x = std::clamp(frame.left(), available.left(), available.left() + available.width() - width);
    const int y = std::clamp(frame.top(), available.top(), available.top() + available.height() - height);
    return QRect(x, y, width, height);
}

void placeWindowCentredOn(QWidget *window, const QPoint &centre)
{
    QScreen *screen = QGuiApplication::screenAt(centre);
    if (!screen)
        screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The frame (title bar and borders) is part of what must stay reachable; before the first show it is
    // not known yet and counts as nothing.
    QRect frame = window->frameGeometry();
    const QSize decoration = frame.size() - window->size();
    frame.moveCenter(centre);
    const QRect available = screen->availableGeometry();
    QRect fitted = fitInside(frame, available);
    if (fitted.size() != frame.size()) {
        window->resize(fitted.size() - decoration);
        // A minimum size may have kept it larger: its top left corner, with the title bar, stays in reach.
        frame.setSize(window->size() + decoration);
        frame.moveCenter(centre);
        fitted = fitInside(frame, available);
    }
    window->move(fitted.topLeft());
}

} // namespace vc
