/*
 * Paints the live monitor's pictures with QPainter at fixed pixel coordinates. The helpers at the
 * top draw shared parts such as housings, text and fans; they set the painter state they need and
 * leave it changed for whatever is drawn next. The pictures start from a white palette background
 * and are drawn back to front in paintEvent(), so later shapes cover earlier ones. Functions such
 * as switchDigitRect() and waterValuesAt() name the spots kept free for child widgets, so moving a
 * shape means checking the matching spot as well.
 */
#include "monitor/MonitorArt.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRadialGradient>

#include <cmath>

namespace vc {

namespace {

const QColor kOutline(70, 80, 92);
const QColor kHousingTop(246, 248, 250);
const QColor kHousingBottom(218, 223, 229);
const QColor kInk(40, 46, 54);
const QColor kMuted(110, 118, 128);
const QColor kTerminal(46, 125, 50);
const QColor kWater(30, 110, 200);

void housing(QPainter &p, const QRectF &r, qreal radius)
{
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, kHousingTop);
    g.setColorAt(1, kHousingBottom);
    p.setPen(QPen(kOutline, 2));
    p.setBrush(g);
    p.drawRoundedRect(r, radius, radius);
}

void label(QPainter &p, const QRectF &r, const QString &text, int pointSize, bool bold = false,
           const QColor &colour = kMuted, int flags = Qt::AlignCenter)
{
    // Starts from the painter's current font, so the family is kept while size and weight are
    // replaced. Font and pen stay changed afterwards: code that draws lines after a label must set
    // its pen again.
    QFont f = p.font();
    f.setPointSize(pointSize);
    f.setBold(bold);
    p.setFont(f);
    p.setPen(colour);
    p.drawText(r, flags, text);
}

void fan(QPainter &p, QPointF c, qreal radius)
{
    p.setPen(QPen(kOutline, 2));
    p.setBrush(QColor(250, 251, 252));
    p.drawEllipse(c, radius, radius);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(120, 140, 160));
    // Five blades 72 degrees apart, drawn from the same path with the fan centre moved to (0, 0).
    // save() and restore() undo the move and the turn; without them the second blade would start
    // from the first one's shifted system and the fan would drift off its centre.
    for (int i = 0; i < 5; ++i) {
        p.save();
        p.translate(c);
        p.rotate(i * 72.0);
        QPainterPath blade;
        blade.moveTo(0, 0);
        blade.cubicTo(radius * 0.25, -radius * 0.25, radius * 0.75, -radius * 0.35, radius * 0.82, -radius * 0.05);
        blade.cubicTo(radius * 0.6, radius * 0.12, radius * 0.25, radius * 0.1, 0, 0);
        p.drawPath(blade);
        p.restore();
    }
    p.setBrush(kOutline);
    p.drawEllipse(c, radius * 0.12, radius * 0.12);
}

void pipe(QPainter &p, const QRectF &r)
{
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, QColor(200, 205, 210));
    g.setColorAt(0.5, QColor(245, 246, 247));
    g.setColorAt(1, QColor(170, 176, 182));
    p.setPen(QPen(kOutline, 1.5));
    p.setBrush(g);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
}

void arrow(QPainter &p, QPointF from, QPointF to, const QColor &colour)
{
    p.setPen(QPen(colour, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(from, to);
    // Direction of the shaft in radians. The head is a triangle with its tip on the end point and
    // two corners 12 pixels back, turned 0.45 radians (about 26 degrees) to either side, so it
    // follows the shaft whatever its slope.
    const qreal angle = std::atan2(to.y() - from.y(), to.x() - from.x());
    const qreal len = 12;
    QPolygonF head;
    head << to << to - QPointF(len * std::cos(angle - 0.45), len * std::sin(angle - 0.45))
         << to - QPointF(len * std::cos(angle + 0.45), len * std::sin(angle + 0.45));
    p.setBrush(colour);
    p.setPen(Qt::NoPen);
    p.drawPolygon(head);
}

void whiteBackground(QWidget *w)
{
    // Qt fills a child widget with its Window colour before paintEvent() only when
    // autoFillBackground is on, so both the flag and the palette colour are needed for a white
    // start.
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, Qt::white);
    w->setPalette(pal);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------

Lamp::Lamp(int diameter, QWidget *parent) : QWidget(parent)
{
    setFixedSize(diameter, diameter);
}

void Lamp::setColor(const QColor &c)
{
    if (c == m_color)
        return;
    m_color = c;
    update();
}

void Lamp::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by the pen width so that the outline is not cut off at the widget's edge: a 24 pixel
    // lamp gets a circle of 21. The gradient centre lies up and to the left, which makes the lamp
    // look lit from there.
    const QRectF r = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    QRadialGradient g(r.center() - QPointF(r.width() * 0.18, r.height() * 0.18), r.width() * 0.7);
    g.setColorAt(0, m_color.lighter(135));
    g.setColorAt(1, m_color);
    p.setPen(QPen(kOutline, 1.5));
    p.setBrush(g);
    p.drawEllipse(r);
}

// ---------------------------------------------------------------------------------------------------------

namespace {
// Shared by the paint code and the spot functions below. The housing spans x 170 to 460 and y 40
// to 290; the sensor spots lie to its left, the fan and the control panel to its right.
const QRectF kHousing(170, 40, 290, 250);
const QPointF kSwitchCentre(315, 130);
constexpr qreal kSwitchRadius = 44;
const QPointF kFanCentre(545, 120);
} // namespace

ControllerArt::ControllerArt(QWidget *parent) : QWidget(parent)
{
    setFixedSize(kSize);
    whiteBackground(this);
}

QRect ControllerArt::switchDigitRect()
{
    // Centred on the switch: (291, 110) with a size of 48 by 40. The corners are about 31 pixels
    // from the centre, inside the white disc of radius 35, so the digit stays clear of the dark
    // ring.
    return QRect(int(kSwitchCentre.x()) - 24, int(kSwitchCentre.y()) - 20, 48, 40);
}
QRect ControllerArt::sensorSpot()
{
    return QRect(8, 50, 140, 120);
}
QRect ControllerArt::roomSensorSpot()
{
    return QRect(8, 190, 140, 60);
}
QRect ControllerArt::controlPanelSpot()
{
    return QRect(490, 250, 120, 150);
}
QPoint ControllerArt::supplyValueAt()
{
    return QPoint(186, 300);
}
QPoint ControllerArt::fanValueAt()
{
    return QPoint(518, 176);
}
QPoint ControllerArt::temperaturesAt()
{
    return QPoint(8, 350);
}

void ControllerArt::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    // Cables to the sensors, the fan and the control panel.
    p.setPen(QPen(QColor(150, 156, 164), 2, Qt::DashLine));
    // QRect::right() is x + width - 1, here 147, so one is added to reach the true edge at 148.
    // kHousing is a QRectF, whose right() already is the true edge.
    p.drawLine(QPointF(sensorSpot().right() + 1, 110), QPointF(kHousing.left(), 110));
    p.drawLine(QPointF(kHousing.right(), 150), QPointF(kFanCentre.x() - 48, 150));
    const QRect cp = controlPanelSpot();
    p.drawPolyline(QPolygonF{QPointF(kHousing.right() - 40, kHousing.bottom()),
                             QPointF(kHousing.right() - 40, cp.top() + 60), QPointF(cp.left(), cp.top() + 60)});

    housing(p, kHousing, 18);
    label(p, QRectF(kHousing.left() + 16, kHousing.top() + 8, 120, 24), QStringLiteral("OMXC"), 13, true, kInk,
          Qt::AlignLeft | Qt::AlignVCenter);
    label(p, QRectF(kHousing.left() + 16, kHousing.top() + 30, 160, 18), QStringLiteral("controller"), 8, false,
          kMuted, Qt::AlignLeft | Qt::AlignVCenter);

    // Rotary mode switch with its sixteen positions.
    p.setPen(QPen(kOutline, 2));
    p.setBrush(QColor(60, 66, 74));
    p.drawEllipse(kSwitchCentre, kSwitchRadius, kSwitchRadius);
    p.setBrush(Qt::white);
    p.drawEllipse(kSwitchCentre, kSwitchRadius - 9, kSwitchRadius - 9);
    p.setPen(QPen(Qt::white, 2));
    for (int i = 0; i < 16; ++i) {
        // Taking off a quarter turn puts tick 0 at the top. The steps of 22.5 degrees go clockwise
        // because y grows downwards, so tick 4 points right. The ticks run from radius 37 to 42,
        // inside the dark ring between 35 and 44.
        const qreal a = i * (2 * M_PI / 16) - M_PI / 2;
        const QPointF dir(std::cos(a), std::sin(a));
        p.drawLine(kSwitchCentre + dir * (kSwitchRadius - 7), kSwitchCentre + dir * (kSwitchRadius - 2));
    }
    label(p, QRectF(kSwitchCentre.x() - 50, kSwitchCentre.y() + kSwitchRadius + 4, 100, 18),
          QStringLiteral("MODE"), 8, true, kInk);

    // Service connector on the right-hand side.
    p.setPen(QPen(kOutline, 1.5));
    p.setBrush(QColor(190, 196, 204));
    p.drawRoundedRect(QRectF(kHousing.right() - 6, 70, 14, 34), 3, 3);
    label(p, QRectF(kHousing.right() - 58, 74, 48, 24), QStringLiteral("USB"), 8, true, kInk,
          Qt::AlignRight | Qt::AlignVCenter);

    // Terminal strip.
    const QRectF strip(kHousing.left() + 16, kHousing.bottom() - 56, kHousing.width() - 32, 40);
    p.setPen(QPen(kTerminal.darker(140), 1.5));
    p.setBrush(kTerminal);
    p.drawRoundedRect(strip, 4, 4);
    const char *terminals[] = {"SUPPLY", "SENSOR", "FAN", "PANEL"};
    for (int i = 0; i < 4; ++i) {
        // Screw centres at x 208, 266, 324 and 382, within the strip from 186 to 444. The label
        // boxes are as wide as the 58 pixel spacing, so neighbours meet without overlapping.
        const qreal x = 208 + i * 58;
        p.setPen(QPen(QColor(30, 30, 30), 1));
        p.setBrush(QColor(200, 200, 200));
        p.drawEllipse(QPointF(x, strip.center().y() + 6), 7, 7);
        p.drawLine(QPointF(x - 4, strip.center().y() + 6), QPointF(x + 4, strip.center().y() + 6));
        label(p, QRectF(x - 29, strip.top() - 18, 58, 16), QString::fromLatin1(terminals[i]), 7, true, kInk);
    }

    fan(p, kFanCentre, 48);
    label(p, QRectF(kFanCentre.x() - 50, kFanCentre.y() - 74, 100, 18), QStringLiteral("Fan"), 9, true, kInk);
}

// ---------------------------------------------------------------------------------------------------------

namespace {
const QRectF kBoosterHousing(20, 40, 520, 130);
} // namespace

BoosterArt::BoosterArt(QWidget *parent) : QWidget(parent)
{
    setFixedSize(kSize);
    whiteBackground(this);
}

QPoint BoosterArt::waterValuesAt()
{
    // Eight pixels below the housing, which ends at y 170. The live monitor puts a second value 28
    // pixels lower, so the room down to the widget's height of 230 is in use.
    return QPoint(24, 178);
}
QPoint BoosterArt::roomValuesAt()
{
    return QPoint(300, 178);
}

void BoosterArt::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    // Water pipes entering on the left.
    pipe(p, QRectF(0, 120, 40, 14));
    pipe(p, QRectF(0, 142, 40, 14));
    housing(p, kBoosterHousing, 14);
    // Grille along the top.
    p.setPen(QPen(QColor(160, 168, 178), 2));
    for (qreal x = kBoosterHousing.left() + 24; x < kBoosterHousing.right() - 20; x += 12)
        p.drawLine(QPointF(x, kBoosterHousing.top() + 10), QPointF(x, kBoosterHousing.top() + 28));
    // Fan centres at x 150, 280 and 410. With a radius of 38 there are 54 pixels between
    // neighbours, and the tops at y 81 stay below the grille, which ends at 68.
    for (int i = 0; i < 3; ++i)
        fan(p, QPointF(kBoosterHousing.left() + 130 + i * 130, kBoosterHousing.center().y() + 14), 38);
    label(p, QRectF(kBoosterHousing.left() + 14, kBoosterHousing.bottom() - 30, 80, 22), QStringLiteral("KVB"), 12,
          true, kInk, Qt::AlignLeft | Qt::AlignVCenter);
    label(p, QRectF(kBoosterHousing.left(), 6, kBoosterHousing.width(), 26), QStringLiteral("Fan booster"), 10,
          true, kInk);
}

// ---------------------------------------------------------------------------------------------------------

SensorArt::SensorArt(Kind kind, QWidget *parent) : QWidget(parent), m_kind(kind)
{
    // No size is fixed here: the owner sets the geometry, and its height must suit the kind,
    // because paintEvent() stacks the parts downwards at fixed distances.
    whiteBackground(this);
}

void SensorArt::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(QPen(QColor(200, 205, 212), 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(r, 8, 8);

    const bool water = m_kind != Kind::Room;
    const bool room = m_kind != Kind::Water;
    // Top of the next part to draw. For WaterAndRoom the water part starts at 11 and moves y on by
    // 54, so the room part starts at 65 and its text ends at 109. A single sensor starts at 11 and
    // ends by 59.
    qreal y = r.top() + 10;
    if (water) {
        // A probe clamped on the supply pipe.
        pipe(p, QRectF(r.left() + 10, y + 16, r.width() - 20, 14));
        p.setPen(QPen(kOutline, 1.5));
        p.setBrush(kWater);
        p.drawRoundedRect(QRectF(r.center().x() - 9, y + 4, 18, 18), 4, 4);
        p.setPen(QPen(kOutline, 2));
        p.drawLine(QPointF(r.center().x(), y + 4), QPointF(r.center().x(), y - 4));
        label(p, QRectF(r.left(), y + 32, r.width(), 16), QStringLiteral("Water sensor"), 8, true, kInk);
        y += 54;
    }
    if (room) {
        // A wall sensor with a thermometer mark.
        const QRectF box(r.center().x() - 16, y, 32, 26);
        p.setPen(QPen(kOutline, 1.5));
        p.setBrush(QColor(250, 250, 250));
        p.drawRoundedRect(box, 5, 5);
        p.setPen(QPen(QColor(200, 60, 50), 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(box.center().x(), box.top() + 6), QPointF(box.center().x(), box.bottom() - 8));
        p.setBrush(QColor(200, 60, 50));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(box.center().x(), box.bottom() - 7), 3.5, 3.5);
        label(p, QRectF(r.left(), y + 28, r.width(), 16), QStringLiteral("Room sensor"), 8, true, kInk);
    }
}

// ---------------------------------------------------------------------------------------------------------

ControlPanelArt::ControlPanelArt(QSize size, QWidget *parent) : QWidget(parent)
{
    setFixedSize(size);
    whiteBackground(this);
}

QPoint ControlPanelArt::lightCentre(int index) const
{
    // Quarter points of the width: 30, 60 and 90 for a panel 120 wide. paintEvent() does not draw
    // the lights; the owner puts child widgets on these points, which stay put because the
    // constructor fixes the size.
    const int spacing = width() / 4;
    return QPoint(spacing * (index + 1), int(height() * 0.42));
}

void ControlPanelArt::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF plate = QRectF(rect()).adjusted(6, 6, -6, -26);
    housing(p, plate, 12);
    // A push button under the lights.
    p.setPen(QPen(kOutline, 1.5));
    p.setBrush(QColor(232, 235, 239));
    p.drawRoundedRect(QRectF(plate.center().x() - 22, plate.bottom() - 28, 44, 16), 8, 8);
    label(p, QRectF(0, height() - 22, width(), 20), QStringLiteral("Control panel"), 8, true, kInk);
}

// ---------------------------------------------------------------------------------------------------------

CableArt::CableArt(QWidget *parent) : QWidget(parent)
{
    setFixedSize(kSize);
    whiteBackground(this);
}

QRect CableArt::arrowTextRect()
{
    return QRect(300, 140, 210, 44);
}

void CableArt::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(30, 20, 230, 150);
    housing(p, box, 16);
    label(p, QRectF(box.left() + 14, box.top() + 8, 120, 22), QStringLiteral("OMXC"), 12, true, kInk,
          Qt::AlignLeft | Qt::AlignVCenter);
    p.setPen(QPen(kOutline, 2));
    p.setBrush(QColor(60, 66, 74));
    p.drawEllipse(QPointF(box.center().x() - 30, box.center().y() + 10), 30, 30);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(box.center().x() - 30, box.center().y() + 10), 22, 22);

    // USB socket on the housing, the plug and the cable to the PC.
    const QRectF socket(box.right() - 6, 62, 14, 30);
    p.setPen(QPen(kOutline, 1.5));
    p.setBrush(QColor(190, 196, 204));
    p.drawRoundedRect(socket, 3, 3);
    // The plug starts at x 302 and its tip at 292, while the socket ends at 268, so a gap of 24
    // pixels shows the cable unplugged. Socket, tip and plug share the centre line y 77.
    const QRectF plug(socket.right() + 34, 66, 34, 22);
    p.setBrush(QColor(90, 96, 104));
    p.drawRoundedRect(plug, 4, 4);
    p.setBrush(QColor(190, 196, 204));
    p.drawRect(QRectF(plug.left() - 10, 71, 10, 12));
    QPainterPath cable;
    cable.moveTo(plug.right(), plug.center().y());
    cable.cubicTo(plug.right() + 80, plug.center().y(), 380, 20, 500, 40);
    p.setPen(QPen(QColor(90, 96, 104), 5, Qt::SolidLine, Qt::RoundCap));
    // Without this, drawPath() would also fill the area between the open curve and the straight
    // line joining its ends, using the brush of the plug's tip.
    p.setBrush(Qt::NoBrush);
    p.drawPath(cable);

    arrow(p, QPointF(arrowTextRect().left() + 10, arrowTextRect().top() - 4),
          QPointF(socket.right() + 6, socket.bottom() + 6), QColor(220, 60, 40));
}

// ---------------------------------------------------------------------------------------------------------

QIcon connectionIcon(bool connected)
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = connected ? QColor(0, 170, 0) : QColor(210, 30, 30);
    p.setPen(QPen(c.darker(130), 1.5));
    p.setBrush(c);
    p.drawEllipse(QRectF(2, 2, 28, 28));
    // A plug: two pins and a body; pulled apart from the socket line when disconnected.
    p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap));
    // The plug body and its pins shift left by the gap while the line at x 24 stays where it is:
    // the pins end at x 21 when connected and at 17 when not.
    const qreal gap = connected ? 0 : 4;
    p.drawLine(QPointF(7, 16), QPointF(12 - gap, 16));
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(12 - gap, 11, 6, 10), 1.5, 1.5);
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(18 - gap, 13), QPointF(21 - gap, 13));
    p.drawLine(QPointF(18 - gap, 19), QPointF(21 - gap, 19));
    p.drawLine(QPointF(24, 10), QPointF(24, 22));
    // Painting ends before the pixmap goes into the icon, since a pixmap should not be copied
    // while a painter is still active on it.
    p.end();
    return QIcon(pm);
}

} // namespace vc
