/*
 * Decides whether a label picture equals its stored PNG: matchesReference() loads the reference,
 * lets differingPixels() count, and turns that count, or its -1 for unequal sizes, into a reason
 * the test can print.
 */
#include "LabelTestKit.h"

#include <QCoreApplication>
#include <QDir>

namespace vc::test {

int differingPixels(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return -1;
    // One 32-bit format for both, so each scan line can be read as QRgb; the masks below then drop
    // the top byte, which holds no colour.
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    int n = 0;
    for (int r = 0; r < x.height(); ++r) {
        const auto *lx = reinterpret_cast<const QRgb *>(x.constScanLine(r));
        const auto *ly = reinterpret_cast<const QRgb *>(y.constScanLine(r));
        for (int c = 0; c < x.width(); ++c)
            n += (lx[c] & 0xffffff) != (ly[c] & 0xffffff);
    }
    return n;
}

bool matchesReference(const QImage &image, const QString &name, QString *why)
{
    const QString path = QStringLiteral(VELOCON_LABEL_REFERENCES "/") + name + QStringLiteral(".png");
    // In this mode the call returns before any comparison, so such a run passes whatever the
    // picture looks like.
    if (qEnvironmentVariableIntValue("VELOCON_WRITE_REFERENCES") == 1) {
        image.convertToFormat(QImage::Format_RGB32).save(path);
        return true;
    }
    const QImage reference(path);
    if (reference.isNull()) {
        *why = QStringLiteral("no reference image %1").arg(path);
        return false;
    }
    const int diff = differingPixels(image, reference);
    // Tested against 0 exactly: -1 also means failure and picks the size message below.
    if (diff == 0)
        return true;
    const QString actual = QCoreApplication::applicationDirPath() + QLatin1Char('/') + name + QStringLiteral("-actual.png");
    image.save(actual);
    *why = diff < 0 ? QStringLiteral("size %1x%2, reference %3x%4")
                          .arg(image.width())
                          .arg(image.height())
                          .arg(reference.width())
                          .arg(reference.height())
                    : QStringLiteral("%1 pixels differ from %2 (picture made: %3)").arg(diff).arg(path, actual);
    return false;
}

} // namespace vc::test
