#include "production/ui/Panels.h"

#include <QPalette>

namespace vc::panels {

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
