/*
 * Paints the controller and booster pictures in code, and makes the icons from the same drawings
 * at a small size. A picture function has canvas() prepare the image and painter, then paints from
 * back to front, so later shapes cover earlier ones. The helpers leave their pen, brush and font
 * set on the shared painter, which is why the drawing code sets its own again after calling them.
 */
#include "app/Artwork.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QtMath>

namespace vc::artwork {

namespace {

const QColor kHousing(236, 239, 242);
const QColor kHousingEdge(120, 130, 140);
const QColor kAccent(0, 92, 169); // the maker's blue
const QColor kBoard(32, 110, 72);

// All drawing is done on a 400 x 300 canvas and scaled, so the pictures look the same at any size.
constexpr qreal kCanvasW = 400;
constexpr qreal kCanvasH = 300;

// Expects an inactive painter and hands it back active on the image; the caller ends it.
QImage canvas(QSize size, QPainter &p)
{
    // A default QSize is -1 x -1, hence invalid, and gives the canvas's own size.
    QImage img(size.isValid() ? size : QSize(400, 300), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it must be filled before painting.
    img.fill(Qt::white);
    p.begin(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The smaller ratio keeps the proportions and centres the rest: 800 x 300 gives scale 1 and a
    // left margin of (800 - 400) / 2 = 200.
    const qreal scale = qMin(img.width() / kCanvasW, img.height() / kCanvasH);
    // Comes before the scaling, so the margin is in image pixels rather than canvas units.
    p.translate((img.width() - kCanvasW * scale) / 2, (img.height() - kCanvasH * scale) / 2);
    p.scale(scale, scale);
    return img;
}

void housing(QPainter &p, const QRectF &r)
{
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, kHousing.lighter(104));
    g.setColorAt(1, kHousing.darker(108));
    p.setPen(QPen(kHousingEdge, 2));
    p.setBrush(g);
    p.drawRoundedRect(r, 14, 14);
}

void light(QPainter &p, QPointF centre, const QColor &colour)
{
    p.setPen(QPen(colour.darker(150), 1.2));
    p.setBrush(colour);
    p.drawEllipse(centre, 6, 6);
}

void caption(QPainter &p, const QRectF &r, const QString &text, int pixelSize, const QColor &colour)
{
    QFont f(QStringLiteral("Sans Serif"));
    // Canvas units, scaled with the drawing: 20 becomes 3.2 pixels in a 64 x 48 icon.
    f.setPixelSize(pixelSize);
    f.setBold(true);
    p.setFont(f);
    p.setPen(colour);
    p.drawText(r, Qt::AlignCenter, text);
}

} // namespace

QImage controllerPicture(QSize size)
{
    QPainter p;
    QImage img = canvas(size, p);

    housing(p, QRectF(40, 40, 320, 220));

    // Front label strip.
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent);
    p.drawRoundedRect(QRectF(56, 56, 288, 36), 6, 6);
    caption(p, QRectF(56, 56, 288, 36), QStringLiteral("OMXC controller"), 20, Qt::white);

    // Rotary mode switch with its 16 positions.
    const QPointF c(130, 170);
    p.setPen(QPen(kHousingEdge, 2));
    p.setBrush(QColor(250, 250, 250));
    p.drawEllipse(c, 44, 44);
    p.setPen(QPen(QColor(70, 70, 70), 2));
    for (int i = 0; i < 16; ++i) {
        // 16 steps of 22.5 degrees fill the circle. The -90 puts step 0 at the top, and as y grows
        // downwards, step 4 lies at the right.
        const qreal a = qDegreesToRadians(i * 22.5 - 90);
        p.drawLine(c + QPointF(qCos(a) * 36, qSin(a) * 36), c + QPointF(qCos(a) * 42, qSin(a) * 42));
    }
    p.setBrush(QColor(60, 60, 60));
    p.drawEllipse(c, 24, 24);
    p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c, c + QPointF(0, -20));

    // Status lights.
    light(p, QPointF(220, 128), QColor(0, 200, 0));
    light(p, QPointF(248, 128), QColor(255, 170, 0));
    light(p, QPointF(276, 128), QColor(220, 30, 30));

    // Terminal strip.
    p.setPen(QPen(kHousingEdge, 1.5));
    p.setBrush(kBoard);
    p.drawRoundedRect(QRectF(200, 160, 130, 34), 4, 4);
    p.setBrush(QColor(200, 200, 200));
    // The centres run from 212 to 318, so with radius 6 the terminals stay inside the strip's 200
    // to 330.
    for (int i = 0; i < 6; ++i)
        p.drawEllipse(QPointF(212 + i * 21.2, 177), 6, 6);

    // Service connector.
    p.setBrush(QColor(40, 40, 40));
    p.drawRoundedRect(QRectF(236, 210, 58, 28), 3, 3);
    p.setBrush(QColor(210, 180, 60));
    for (int i = 0; i < 4; ++i)
        p.drawRect(QRectF(244 + i * 12, 218, 6, 12));

    // The painter is declared before the image and so outlives it; ending it here detaches it
    // while the image still exists.
    p.end();
    return img;
}

QImage boosterPicture(QSize size)
{
    QPainter p;
    QImage img = canvas(size, p);

    housing(p, QRectF(30, 50, 340, 200));

    // Fan opening with guard rings and blades.
    const QPointF c(140, 150);
    p.setPen(QPen(kHousingEdge, 2));
    p.setBrush(QColor(50, 55, 60));
    p.drawEllipse(c, 82, 82);
    p.setBrush(QColor(150, 160, 170));
    for (int i = 0; i < 7; ++i) {
        QPainterPath blade;
        // The floating-point division matters: whole-number steps of 51 degrees would add up to
        // 357 and leave one gap wider.
        const qreal a = i * (360.0 / 7);
        QTransform t;
        // Qt applies the later call to the points first: the blade turns about its own origin,
        // then moves to the fan centre.
        t.translate(c.x(), c.y());
        t.rotate(a);
        blade.moveTo(0, -12);
        blade.cubicTo(30, -40, 70, -20, 72, 6);
        blade.cubicTo(50, -4, 24, 0, 10, 10);
        blade.closeSubpath();
        p.drawPath(t.map(blade));
    }
    // The hub covers the blade roots, which start 12 and end about 14 units from the centre.
    p.setBrush(kAccent);
    p.drawEllipse(c, 18, 18);
    // Without this the rings would be filled and hide the blades.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(200, 205, 210), 1.5));
    // Gives radii 36, 58 and 80, the last just inside the opening's 82.
    for (int r = 36; r <= 80; r += 22)
        p.drawEllipse(c, r, r);

    // Name plate and lights.
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent);
    p.drawRoundedRect(QRectF(246, 80, 104, 40), 6, 6);
    caption(p, QRectF(246, 80, 104, 40), QStringLiteral("KVB"), 24, Qt::white);
    light(p, QPointF(266, 150), QColor(0, 200, 0));
    light(p, QPointF(298, 150), QColor(0, 120, 255));
    light(p, QPointF(330, 150), QColor(255, 170, 0));
    p.setPen(QPen(kHousingEdge, 1.5));
    for (int i = 0; i < 5; ++i)
        p.drawLine(QPointF(256, 186 + i * 10), QPointF(340, 186 + i * 10));

    p.end();
    return img;
}

QIcon controllerIcon()
{
    // 64 x 48 has the canvas's 4:3 shape, so no margin is added. QPixmap needs the GUI application
    // object to exist first.
    return QIcon(QPixmap::fromImage(controllerPicture(QSize(64, 48))));
}

QIcon boosterIcon()
{
    return QIcon(QPixmap::fromImage(boosterPicture(QSize(64, 48))));
}

} // namespace vc::artwork
