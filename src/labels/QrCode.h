#pragma once
// A QR code picture of a text (libqrencode), black modules on white with the standard quiet zone, scaled
// by whole dots into a square of the given size so every module prints sharply.

#include <QImage>
#include <QString>

namespace vc {

// A null image when the text cannot be encoded or the square is too small for one dot per module.
QImage qrCodeImage(const QString &text, int size);

} // namespace vc
