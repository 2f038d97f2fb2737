/*
 * Builds a fixed-size splash window with two stacked picture labels. The constructor picks the
 * visible picture from the operating mode; showSplash() then centres and shows the window.
 */
#include "app/TForm4.h"
#include "common/OperatingMode.h"

#include "app/Artwork.h"
#include "common/WindowPlacement.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>

namespace {
constexpr int kWidth = 480;
constexpr int kHeight = 360;
} // namespace

TForm4::TForm4(int operatingMode, QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("TForm4"));
    setFixedSize(kWidth, kHeight);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);

    // Both pictures fill the window; only one of them is visible.
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, kWidth, kHeight);
    Image1->setPixmap(QPixmap::fromImage(vc::artwork::controllerPicture(size())));

    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(0, 0, kWidth, kHeight);
    Image2->setPixmap(QPixmap::fromImage(vc::artwork::boosterPicture(size())));

    // The two flags below are opposites of one value, so exactly one picture shows whatever mode
    // is passed.
    const bool booster = vc::OperatingMode(operatingMode).isBoosterService();
    Image1->setVisible(!booster);
    Image2->setVisible(booster);
}

void TForm4::showSplash()
{
    // With no primary screen the window keeps its position but is still shown.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        vc::placeWindowCentredOn(this, screen->availableGeometry().center());
    show();
    raise();
    // repaint() paints at once; update() would wait for an event loop that may not be running yet.
    repaint();
}
