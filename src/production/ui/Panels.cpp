/*
 * Makes framed labels, colours them, lets them answer clicks and draws captioned sketches. The
 * colour lives in the widget's palette: paint() writes it and panelColour() reads it back from the
 * Window role.
 */
#include "production/ui/Panels.h"

#include <QEvent>
#include <QPainter>
#include <QPalette>

namespace vc::panels {

namespace {

class ClickFilter final : public QObject
{
public:
    // The panel is the parent, so the filter and its handler are deleted with it.
    ClickFilter(QWidget *panel, std::function<void()> onClick) : QObject(panel), m_onClick(std::move(onClick))
    {
        panel->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // An event filter sees mouse events before the widget does, also for a disabled one, so
        // the enabled state is checked here.
        if (event->type() == QEvent::MouseButtonRelease && static_cast<QWidget *>(watched)->isEnabled()) {
            m_onClick();
            return true;
        }
        return false;
    }

private:
    std::function<void()> m_onClick;
};

} // namespace

QPixmap sketch(const QString &caption, const QColor &tint, QSize size)
{
    QPixmap pm(size);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::darkGray, 2));
    p.setBrush(tint);
    // Drawn for 150 x 100 and scaled to the size asked for.
    const qreal w = size.width(), h = size.height(), m = 8 * w / 150;
    // At 150 x 100 the margin is 8, so the frame runs from 8 to 68 and the caption starts at 70.
    p.drawRoundedRect(QRectF(m, m, w - 2 * m, 0.6 * h), m, m);
    p.setPen(Qt::black);
    p.drawText(QRectF(0, 0.7 * h, w, 0.28 * h), Qt::AlignCenter | Qt::TextWordWrap, caption);
    return pm;
}

void onClick(QWidget *panel, std::function<void()> handler)
{
    new ClickFilter(panel, std::move(handler));
}

QLabel *make(const QString &objectName, const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(objectName);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Raised);
    l->setAlignment(Qt::AlignCenter);
    l->setMargin(4);
    l->setWordWrap(true);
    return l;
}

void paint(QWidget *panel, const QColor &colour)
{
    // A plain label does not fill its background, so the colour would not show without this.
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, colour);
    pal.setColor(QPalette::Base, colour);
    pal.setColor(QPalette::Button, colour);
    panel->setPalette(pal);
}

QColor panelColour(const QWidget *panel)
{
    return panel->palette().color(QPalette::Window);
}

} // namespace vc::panels
