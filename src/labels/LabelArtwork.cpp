/*
 * Paints the label pictures directly into new QImages. builtInTemplate takes its positions from
 * the profile's field boxes, so band, captions and writing lines follow the layout table; it
 * measures the first row before painting the band and the last row before deciding on the foot.
 * mainsStickerPicture needs only a size and fits its triangle to the height.
 */
#include "labels/LabelArtwork.h"

#include "labels/LabelLayout.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

namespace vc {

namespace {

QFont artFont(int pixelHeight, bool bold = false)
{
    QFont f(QString::fromLatin1(labelfont::kRegular));
    // Pixels rather than points keep the text the same height whatever the image's resolution
    // setting.
    f.setPixelSize(pixelHeight);
    f.setBold(bold);
    f.setStyleStrategy(QFont::NoAntialias); // label printers print dots, not grey
    return f;
}

// The caption printed in front of a field row, and whether the row gets a line to write on.
QString rowCaption(LabelField field)
{
    switch (field) {
    case LabelField::Type: return QStringLiteral("Type");
    case LabelField::ProductReference: return QStringLiteral("Ref.");
    case LabelField::SerialNumber: return QStringLiteral("S/N");
    case LabelField::Power: return QStringLiteral("Power");
    case LabelField::SupplyVoltage: return QStringLiteral("Supply");
    case LabelField::FirmwareVersion: return QStringLiteral("FW");
    case LabelField::T2: return QStringLiteral("Code");
    case LabelField::T3: return QStringLiteral("S/N");
    case LabelField::T4: return QStringLiteral("Power");
    case LabelField::T5: return QStringLiteral("Supply");
    default: return {};
    }
}

} // namespace

QImage builtInTemplate(const LabelProfile &profile)
{
    const QSize size = profile.templateSize;
    QImage img(size, QImage::Format_RGB32);
    // A new QImage has uninitialised pixels, so it must be filled before anything is painted.
    img.fill(Qt::white);
    QPainter p(&img);
    const QColor ink(Qt::black);
    p.setPen(QPen(ink, 2));
    // The inset keeps the two-pixel pen inside the image on all sides.
    p.drawRect(QRect(1, 1, size.width() - 3, size.height() - 3));

    // The maker's band takes the room above the first field row; strip labels without room get none.
    int firstRow = size.height();
    for (const LabelFieldLayout &f : profile.fields)
        firstRow = qMin(firstRow, f.box.top());
    // Six pixels stay free above the first row, and a band under 40 is dropped. A first row at 92
    // gives the full 80, one at 54 gives 48, and one at 8 gives none.
    const int band = qMin(80, firstRow - 6) >= 40 ? qMin(80, firstRow - 6) : 0;
    const bool small = size.height() < 150;
    if (band > 0) {
        // The maker's band across the top.
        p.fillRect(QRect(3, 3, size.width() - 6, band - 6), ink);
        p.setPen(Qt::white);
        p.setFont(artFont(40, true));
        p.drawText(QRect(14, 3, size.width() - 28, band - 6), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("ORVO"));
        p.setFont(artFont(14));
        p.drawText(QRect(14, 3, size.width() - 28, band - 6), Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("fan-assisted\nheating and cooling"));
    }

    p.setFont(artFont(13));
    for (const LabelFieldLayout &f : profile.fields) {
        const QString caption = rowCaption(f.field);
        // A field without a caption gets no writing line either.
        if (caption.isEmpty())
            continue;
        const QRect box = f.box;
        p.setPen(QPen(QColor(0x80, 0x80, 0x80), 1));
        p.drawLine(box.left(), box.bottom() + 2, box.right(), box.bottom() + 2);
        // The caption sits left of the field where there is room, else above its line's start.
        const int room = box.left() - 10;
        // Starts at x = 10 and ends 6 pixels before the field: a field at x = 152 has room 142 and
        // a caption box 136 wide.
        const QRect captionBox(box.left() - room, box.top(), room - 6, box.height());
        // Only the 40 pixels nearest the field must be clear of other boxes, since the caption is
        // right-aligned. For Type on the Solen page that strip is 106..145 and the family caption
        // ends at 96, so it is free; on the Duvan page the family caption reaches 146 and meets
        // the strip.
        bool free = room >= 40;
        for (const LabelFieldLayout &other : profile.fields)
            free = free && (&other == &f || !other.box.intersects(captionBox.adjusted(captionBox.width() - 40, 0, 0, 0)));
        if (free) {
            p.setPen(ink);
            p.drawText(captionBox, Qt::AlignRight | Qt::AlignVCenter, caption);
        }
    }
    int lastRow = 0;
    for (const LabelFieldLayout &f : profile.fields)
        lastRow = qMax(lastRow, f.box.bottom());
    // At height 471 the last row must end above 391: the KVB page ends at 262 and gets a foot, the
    // Solen page ends at 431 and does not.
    if (!small && lastRow < size.height() - 80) {
        // The foot: a thin rule and the CE mark's place.
        p.setPen(QPen(ink, 1));
        p.drawLine(8, size.height() - 74, size.width() - 9, size.height() - 74);
        p.setFont(artFont(22, true));
        p.drawText(QRect(size.width() - 60, size.height() - 40, 50, 30), Qt::AlignCenter, QStringLiteral("CE"));
    }
    return img;
}

QImage mainsStickerPicture(QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    const int h = qMin(size.height() - 10, 130);
    // 115/100 is close to 2/√3, which makes the triangle nearly equilateral. A 344 x 158 box gives
    // h = 130 and w = 149. The width is not checked, so a box narrower than w cuts off the
    // corners.
    const int w = h * 115 / 100;
    const QPoint top(size.width() / 2, (size.height() - h) / 2);
    QPainterPath triangle;
    triangle.moveTo(top);
    triangle.lineTo(top.x() + w / 2, top.y() + h);
    triangle.lineTo(top.x() - w / 2, top.y() + h);
    triangle.closeSubpath();
    p.fillPath(triangle, Qt::black);
    QPainterPath inner;
    const int m = 9;
    // The sharp corners move in by 2 * m but the base by only m, which leaves a black edge of
    // roughly even thickness.
    inner.moveTo(top.x(), top.y() + 2 * m);
    inner.lineTo(top.x() + w / 2 - 2 * m, top.y() + h - m);
    inner.lineTo(top.x() - w / 2 + 2 * m, top.y() + h - m);
    inner.closeSubpath();
    p.fillPath(inner, QColor(0xff, 0xd4, 0x00));
    p.setPen(Qt::black);
    p.setFont(artFont(h / 5, true));
    p.drawText(QRect(top.x() - w / 2, top.y() + h / 2, w, h / 2 - m), Qt::AlignCenter, QStringLiteral("230 V"));
    return img;
}

} // namespace vc
