#pragma once
// The built-in label pictures: a plain label design per profile (border, maker's band, the captions of the
// field rows and the lines they are written on) and the 230 V sticker. Template files in "ProductieLabels"
// replace the product pages' designs; these are what the pages show without them.

#include <QImage>

namespace vc {

struct LabelProfile;

QImage builtInTemplate(const LabelProfile &profile);
QImage mainsStickerPicture(QSize size);

} // namespace vc
