#include "common/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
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
    // The client area is centred (windows with alike frames then have their frames centred on each other
    // too), and the frame, title bar included, is what must stay on the screen. Before the first show the
    // frame is not known yet: a title bar's height is kept free above.
    const QRect frameNow = window->frameGeometry(), clientNow = window->geometry();
    QMargins frame(clientNow.left() - frameNow.left(), clientNow.top() - frameNow.top(),
                   frameNow.right() - clientNow.right(), frameNow.bottom() - clientNow.bottom());
    if (frame.isNull())
        frame.setTop(window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window));
    const QRect available = screen->availableGeometry();
    QRect client(QPoint(0, 0), window->size());
    client.moveCenter(centre);
    QRect fitted = fitInside(client.marginsAdded(frame), available);
    if (fitted.size() != client.marginsAdded(frame).size()) {
        window->resize(fitted.marginsRemoved(frame).size());
        // A minimum size may have kept it larger: its top left corner, with the title bar, stays in reach.
        client.setSize(window->size());
        client.moveCenter(centre);
        fitted = fitInside(client.marginsAdded(frame), available);
    }
    window->setGeometry(QRect(fitted.marginsRemoved(frame).topLeft(), window->size()));
}

} // namespace vc
