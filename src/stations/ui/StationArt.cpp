/*
 * Paints a step picture in layers: canvas() makes a white image and maps a fixed drawing area onto
 * it, jig() draws the board at rest, and jigPicture() adds the marks of one step on top. The part
 * positions below are shared by the board and the marks, so moving a part moves its ring or cable
 * too. The helpers leave their pen, brush and font set on the painter, so each drawing step has to
 * set its own before it draws.
 */
#include "stations/ui/StationArt.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace vc::stationart {

namespace {

// The same hand as the program's other pictures: drawn on a 400 x 300 canvas and scaled.
constexpr qreal kCanvasW = 400;
constexpr qreal kCanvasH = 300;

const QColor kPlate(70, 76, 84);
const QColor kBoard(32, 110, 72);
const QColor kEdge(20, 60, 40);
const QColor kMark(255, 140, 0); // what the operator acts on
// Also the test for "off" in led(): a light of exactly this colour gets no halo.
const QColor kLedOff(90, 90, 90);
const QColor kGreen(0, 210, 0);
const QColor kAmber(255, 170, 0);
const QColor kRed(230, 30, 30);

// Where the board's parts are on the canvas.
const QPointF kMinus(120, 205);
const QPointF kPlus(170, 205);
const QPointF kDip(120, 130);
// Left to right these become green, amber and red in the Leds step.
const QPointF kLeds[3] = {{210, 110}, {235, 110}, {260, 110}};
const QRectF kTerminals(200, 150, 110, 30);
const QRectF kService(250, 200, 56, 26);

QImage canvas(QSize size, QPainter &p)
{
    // An invalid size, such as a default QSize, falls back to 320 x 240.
    QImage img(size.isValid() ? size : QSize(320, 240), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    p.begin(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The smaller ratio keeps the whole drawing visible and undistorted. An 800 x 300 image has
    // ratios 2 and 1, so the scale is 1 and the drawing is moved (800 - 400) / 2 = 200 pixels to
    // the right to centre it.
    const qreal scale = qMin(img.width() / kCanvasW, img.height() / kCanvasH);
    // The shift is in image pixels, so it has to come before scale(); after it, the shift would be
    // multiplied by the scale as well.
    p.translate((img.width() - kCanvasW * scale) / 2, (img.height() - kCanvasH * scale) / 2);
    p.scale(scale, scale);
    return img;
}

void text(QPainter &p, const QRectF &r, const QString &t, int pixels, const QColor &colour, bool bold = true)
{
    QFont f(QStringLiteral("Sans Serif"));
    // The size is in canvas units, because the painter is already scaled: 15 comes out 30 pixels
    // high in an 800 x 600 image.
    f.setPixelSize(pixels);
    f.setBold(bold);
    p.setFont(f);
    p.setPen(colour);
    p.drawText(r, Qt::AlignCenter, t);
}

void led(QPainter &p, QPointF c, const QColor &colour)
{
    p.setPen(QPen(colour.darker(160), 1.2));
    p.setBrush(colour);
    p.drawEllipse(c, 7, 7);
    // A lit light gets a thin, lighter ring of radius 11 around its disc of radius 7, so that it
    // differs from an unlit one by more than its colour.
    if (colour != kLedOff) {
        p.setPen(QPen(colour.lighter(130), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(c, 11, 11);
    }
}

void ring(QPainter &p, QPointF c, qreal r)
{
    p.setPen(QPen(kMark, 4));
    // Without a fill, the part inside the ring stays visible.
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r, r);
}

void badge(QPainter &p, QPointF at, const QString &t)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kMark);
    p.drawEllipse(at, 13, 13);
    // The text box is the square around the disc, 2 x 13 = 26 wide, so the centred text lands in
    // the middle of it.
    text(p, QRectF(at.x() - 13, at.y() - 13, 26, 26), t, 15, Qt::white);
}

void button(QPainter &p, QPointF c, const QString &sign)
{
    p.setPen(QPen(QColor(30, 30, 30), 1.5));
    p.setBrush(QColor(220, 220, 220));
    p.drawRoundedRect(QRectF(c.x() - 15, c.y() - 15, 30, 30), 5, 5);
    text(p, QRectF(c.x() - 15, c.y() - 15, 30, 30), sign, 22, QColor(30, 30, 30));
}

void dipSwitch(QPainter &p, QPointF c, qreal r)
{
    p.setPen(QPen(QColor(30, 30, 30), 1.5));
    p.setBrush(QColor(245, 245, 245));
    p.drawEllipse(c, r, r);
    for (int i = 0; i < 10; ++i) {
        // Ten digits, 36 degrees apart. The -90 puts 0 at the top, and because y grows downwards
        // the digits run clockwise. With r = 30 they lie 21 from the centre: 0 at (0, -21), and 8
        // at 198 degrees, about (-20, -6), just above the left side.
        const qreal a = qDegreesToRadians(i * 36.0 - 90);
        const QPointF at = c + QPointF(qCos(a) * (r - 9), qSin(a) * (r - 9));
        text(p, QRectF(at.x() - 8, at.y() - 8, 16, 16), QString::number(i), int(r / 3), QColor(30, 30, 30), false);
    }
    p.setBrush(QColor(50, 50, 50));
    p.drawEllipse(c, r * 0.45, r * 0.45);
    p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
    // The pointer is drawn at 0, the position from which the DipSwitch step's arc starts.
    p.drawLine(c, c + QPointF(0, -r * 0.4));
}

// The jig plate with its pogo posts and the board on it.
void jig(QPainter &p, bool booster)
{
    QLinearGradient g(QPointF(0, 30), QPointF(0, 280));
    g.setColorAt(0, kPlate.lighter(120));
    g.setColorAt(1, kPlate);
    p.setPen(QPen(kPlate.darker(140), 2));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(20, 40, 360, 240), 10, 10);
    p.setBrush(QColor(200, 200, 200));
    // The four posts stand near the plate's corners, outside the board's rectangle (x 70 to 330, y
    // 70 to 250), so the board drawn next does not cover them.
    for (const QPointF c : {QPointF(38, 58), QPointF(362, 58), QPointF(38, 262), QPointF(362, 262)})
        p.drawEllipse(c, 7, 7);

    p.setPen(QPen(kEdge, 2));
    p.setBrush(kBoard);
    p.drawRoundedRect(QRectF(70, 70, 260, 180), 6, 6);
    text(p, QRectF(70, 72, 260, 22), booster ? QStringLiteral("KVB board") : QStringLiteral("OMXC002 board"), 15,
         QColor(220, 240, 225));

    dipSwitch(p, kDip, 30);
    if (booster) {
        // The booster's fan connector.
        const QRectF fan(272, 76, 52, 24);
        p.setPen(QPen(QColor(30, 30, 30), 1.5));
        p.setBrush(QColor(245, 245, 245));
        p.drawRoundedRect(fan, 4, 4);
        text(p, fan, QStringLiteral("FAN"), 13, QColor(30, 30, 30));
    }
    button(p, kMinus, QStringLiteral("-"));
    button(p, kPlus, QStringLiteral("+"));
    // The lights are drawn unlit here; the Leds step paints lit ones over them at the same
    // centres.
    for (const QPointF c : kLeds)
        led(p, c, kLedOff);

    p.setPen(QPen(kEdge, 1.5));
    p.setBrush(QColor(40, 130, 200));
    p.drawRoundedRect(kTerminals, 3, 3);
    p.setBrush(QColor(200, 200, 200));
    // The five screws come out at x = 212, 233.5, 255, 276.5 and 298. The Sensors and AnalogLoop
    // steps repeat these offsets (12, 33.5, 55 and 98) to reach the screws, so a change of spacing
    // has to be made there too.
    for (int i = 0; i < 5; ++i)
        p.drawEllipse(QPointF(kTerminals.left() + 12 + i * 21.5, kTerminals.center().y()), 6, 6);
    p.setBrush(QColor(40, 40, 40));
    p.drawRoundedRect(kService, 3, 3);
}

void cable(QPainter &p, QPointF from, QPointF to, const QColor &colour)
{
    QPainterPath path(from);
    // The control points lie 40 to the right of the start and 40 to the left of the end, so the
    // cable leaves and arrives horizontally.
    path.cubicTo(from + QPointF(40, 0), to - QPointF(40, 0), to);
    p.setPen(QPen(colour, 5, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

// The control panel beside the jig, on its curly cable.
void controlPanel(QPainter &p, bool lit, bool pressed)
{
    // The panel overlaps the plate's upper right corner and so has to be drawn after jig().
    const QRectF box(300, 16, 90, 60);
    p.setPen(QPen(QColor(60, 60, 60), 1.5));
    p.setBrush(QColor(245, 245, 245));
    p.drawRoundedRect(box, 6, 6);
    const QColor colours[3] = {kGreen, kAmber, kRed};
    for (int i = 0; i < 3; ++i)
        led(p, QPointF(box.left() + 20 + i * 25, box.top() + 18), lit ? colours[i] : kLedOff);
    const QPointF knob(box.center().x(), box.bottom() - 16);
    p.setPen(QPen(QColor(30, 30, 30), 1.5));
    p.setBrush(pressed ? kMark : QColor(200, 200, 200));
    p.drawEllipse(knob, 9, 9);
    if (pressed)
        ring(p, knob, 15);
    // A frame around the row of lights, in the mark colour. With both flags set the lights are
    // framed and the button is ringed.
    if (lit) {
        p.setPen(QPen(kMark, 3));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(box.left() + 4, box.top() + 4, box.width() - 8, 28), 6, 6);
    }
    // The curly cable down to the board's service connector.
    QPainterPath coil(QPointF(box.center().x(), box.bottom()));
    const QPointF end = kService.center();
    for (int i = 1; i <= 12; ++i) {
        // Twelve points on the straight line from the panel's bottom edge to the connector, pushed
        // 6 to the right for odd i and 6 to the left for even i, give the zigzag. The last one, i
        // = 12, ends 6 left of the connector's centre and still inside it.
        const qreal t = i / 12.0;
        const QPointF on = QPointF(box.center().x(), box.bottom()) * (1 - t) + end * t;
        coil.lineTo(on + QPointF(i % 2 ? 6 : -6, 0));
    }
    p.setPen(QPen(QColor(40, 40, 40), 2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(coil);
}

} // namespace

JigStep jigStepOfPage(int index, bool second)
{
    // "second" matters only past index 5: page 6 gives PanelLeds, or PanelButton when it is set.
    // Other indexes, such as 7 or -1, also end up there.
    switch (index) {
    case 0: return JigStep::Cables;
    case 1: return JigStep::Buttons;
    case 2: return JigStep::DipSwitch;
    case 3: return JigStep::Sensors;
    case 4: return JigStep::AnalogLoop;
    case 5: return JigStep::Leds;
    default: return second ? JigStep::PanelButton : JigStep::PanelLeds;
    }
}

QImage jigPicture(JigStep step, bool booster, QSize size)
{
    QPainter p;
    QImage img = canvas(size, p);
    // The board goes first, because the marks of the step have to lie on top of it.
    jig(p, booster);
    switch (step) {
    case JigStep::Cables:
        // Both cables end at x = 398, almost on the canvas edge, so they seem to run out of the
        // picture towards the PC.
        cable(p, kService.center(), QPointF(398, 150), QColor(30, 30, 30));
        cable(p, kTerminals.center(), QPointF(398, 120), QColor(200, 40, 40));
        text(p, QRectF(330, 8, 70, 24), QStringLiteral("PC"), 14, QColor(30, 30, 30));
        ring(p, kService.center(), 34);
        badge(p, QPointF(360, 200), QStringLiteral("1"));
        break;
    case JigStep::Buttons:
        ring(p, kMinus, 24);
        // The two badges sit on the outer sides of the buttons, at x = 94 and 196, which keeps
        // them clear of each other.
        badge(p, kMinus + QPointF(-26, -26), QStringLiteral("1"));
        ring(p, kPlus, 24);
        badge(p, kPlus + QPointF(26, -26), QStringLiteral("2"));
        break;
    case JigStep::DipSwitch:
    {
        QPainterPath arc;
        // The path has to be moved to the start of the arc first, or arcTo() would draw a line to
        // it from the canvas origin.
        arc.arcMoveTo(QRectF(kDip.x() - 44, kDip.y() - 44, 88, 88), 90);
        // Angles in Qt count anticlockwise from three o'clock, so 90 is the top, where the 0 is,
        // and a negative sweep turns clockwise. Eight positions of 36 degrees make 288, which ends
        // the arc at the 8.
        arc.arcTo(QRectF(kDip.x() - 44, kDip.y() - 44, 88, 88), 90, -288);
        p.setPen(QPen(kMark, 4, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawPath(arc);
        text(p, QRectF(kDip.x() - 60, kDip.y() + 44, 120, 22), QStringLiteral("0 \u2192 8"), 16, kMark);
        break;
    }
    case JigStep::Sensors: {
        // The first two screws, one for each sensor.
        const QPointF a(kTerminals.left() + 12, kTerminals.center().y());
        const QPointF b(kTerminals.left() + 33.5, kTerminals.center().y());
        cable(p, a, QPointF(350, 90), QColor(40, 120, 220));
        cable(p, b, QPointF(350, 215), QColor(220, 60, 40));
        for (const auto &[at, label] : {std::pair{QPointF(350, 90), QStringLiteral("15 \u00b0C")},
                                        std::pair{QPointF(350, 215), QStringLiteral("40 \u00b0C")}}) {
            p.setPen(QPen(QColor(30, 30, 30), 1.5));
            p.setBrush(QColor(230, 230, 230));
            // The box begins 6 left of the cable's end and is drawn over it, so the cable appears
            // to run into the sensor.
            p.drawRoundedRect(QRectF(at.x() - 6, at.y() - 16, 36, 32), 4, 4);
            text(p, QRectF(at.x() - 40, at.y() + 14, 80, 20), label, 14, Qt::white);
        }
        // Centred at x = 233 with radius 26, the ring takes in the centres of the first two
        // screws, at 212 and 233.5.
        ring(p, kTerminals.center() - QPointF(22, 0), 26);
        break;
    }
    case JigStep::AnalogLoop: {
        // The wire joins the third and the fifth screw, at x = 255 and 298, and passes the fourth
        // by.
        const QPointF out(kTerminals.left() + 55, kTerminals.center().y());
        const QPointF in(kTerminals.left() + 98, kTerminals.center().y());
        QPainterPath loop(out);
        // With both control points 70 below the screws, the wire hangs down to three quarters of
        // that, 52.5 below them.
        loop.cubicTo(out + QPointF(0, 70), in + QPointF(0, 70), in);
        p.setPen(QPen(kMark, 4, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawPath(loop);
        text(p, QRectF(out.x() - 40, kTerminals.top() - 26, 80, 20), QStringLiteral("0-10V"), 13, Qt::white);
        text(p, QRectF(in.x() - 30, kTerminals.top() - 26, 60, 20), QStringLiteral("AIN"), 13, Qt::white);
        break;
    }
    case JigStep::Leds:
        led(p, kLeds[0], kGreen);
        led(p, kLeds[1], kAmber);
        led(p, kLeds[2], kRed);
        ring(p, kMinus, 24);
        text(p, QRectF(kMinus.x() - 40, kMinus.y() + 22, 80, 20), QStringLiteral("1 s"), 15, kMark);
        break;
    case JigStep::PanelLeds:
        // Both panel steps show the lights on. The badge in the same place, 1 here and 2 in the
        // next step, gives their order.
        controlPanel(p, true, false);
        badge(p, QPointF(284, 30), QStringLiteral("1"));
        break;
    case JigStep::PanelButton:
        controlPanel(p, true, true);
        badge(p, QPointF(284, 30), QStringLiteral("2"));
        break;
    }
    p.end();
    return img;
}

} // namespace vc::stationart
