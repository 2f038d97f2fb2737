#pragma once
// The splash window shown while the program starts: borderless, on top, centred on the screen, white,
// with the controller picture, or in booster service mode (20) the booster picture.

#include <QWidget>

class QLabel;

class TForm4 : public QWidget
{
    Q_OBJECT
public:
    explicit TForm4(int operatingMode, QWidget *parent = nullptr);

    // Shows the window centred on the primary screen and paints it at once.
    void showSplash();

    QLabel *Image1 = nullptr; // controller picture
    QLabel *Image2 = nullptr; // booster picture
};
