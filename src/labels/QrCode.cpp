/*
 * Encodes a text with libqrencode and paints it, module by module, as squares of whole pixels.
 */
#include "labels/QrCode.h"

#include <QPainter>

#include <qrencode.h>

#include <memory>

namespace vc {

QImage qrCodeImage(const QString &text, int size)
{
    if (text.isEmpty() || size <= 0)
        return {};
    const QByteArray data = text.toUtf8();
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString8bit(data.constData(), 0, QR_ECLEVEL_M), &QRcode_free);
    if (!code)
        return {};
    constexpr int kQuiet = 4; // modules of white around the code
    const int modules = code->width + 2 * kQuiet;
    // Integer division: 21 modules plus the quiet zone make 29, so a size of 100 gives 3-pixel
    // dots. The 63-pixel code then starts at (100 - 63) / 2 = 18, and the spare pixels widen the
    // white border.
    const int dot = size / modules;
    if (dot < 1)
        return {};
    QImage img(size, size, QImage::Format_RGB32);
    img.fill(Qt::white);
    const int origin = (size - dot * code->width) / 2;
    QPainter p(&img);
    // libqrencode stores one byte per module, row by row; its lowest bit says black.
    for (int y = 0; y < code->width; ++y)
        for (int x = 0; x < code->width; ++x)
            if (code->data[y * code->width + x] & 1)
                p.fillRect(origin + x * dot, origin + y * dot, dot, dot, Qt::black);
    return img;
}

} // namespace vc
