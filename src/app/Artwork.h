#pragma once
// The program's pictures, painted rather than shipped as files: the controller board and the fan booster
// for the splash window, and the window icons made from them.

#include <QIcon>
#include <QImage>
#include <QSize>

namespace vc::artwork {

// A controller in its housing: rotary mode switch, status lights, terminal strip and service connector.
QImage controllerPicture(QSize size);
// The fan booster: a housing with its fan and the booster's status lights.
QImage boosterPicture(QSize size);

QIcon controllerIcon();
QIcon boosterIcon();

} // namespace vc::artwork
