// Where windows are put: inside the available area of a screen, shrunk when they are larger, and a window
// placed near an edge of the screen pulled back inside.

#include "common/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

using namespace vc;

class TestWindowPlacement : public QObject
{
    Q_OBJECT
private slots:
    void fitInside_data();
    void fitInside();
    void windowCentredNearAnEdgeStaysOnTheScreen();
};

void TestWindowPlacement::fitInside_data()
{
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QRect>("fitted");
    // Available: 1280 x 994 from (0, 0), a task bar of 30 below.
    QTest::newRow("inside: unchanged") << QRect(100, 100, 400, 300) << QRect(100, 100, 400, 300);
    QTest::newRow("above the top") << QRect(200, -53, 900, 700) << QRect(200, 0, 900, 700);
    QTest::newRow("over the task bar") << QRect(200, 500, 900, 700) << QRect(200, 294, 900, 700);
    QTest::newRow("off the left") << QRect(-10, 10, 100, 100) << QRect(0, 10, 100, 100);
    QTest::newRow("off the right") << QRect(1250, 10, 100, 100) << QRect(1180, 10, 100, 100);
    QTest::newRow("larger than the area") << QRect(-100, -100, 1500, 1100) << QRect(0, 0, 1280, 994);
}

void TestWindowPlacement::fitInside()
{
    QFETCH(QRect, frame);
    QFETCH(QRect, fitted);
    QCOMPARE(vc::fitInside(frame, QRect(0, 0, 1280, 994)), fitted);
    // A second screen to the right is an area like any other.
    QCOMPARE(vc::fitInside(frame.translated(1280, 0), QRect(1280, 0, 1280, 994)), fitted.translated(1280, 0));
}

void TestWindowPlacement::windowCentredNearAnEdgeStaysOnTheScreen()
{
    QWidget window;
    window.resize(300, 200);
    QScreen *screen = QGuiApplication::primaryScreen();
    QVERIFY(screen);
    const QRect available = screen->availableGeometry();
    placeWindowCentredOn(&window, available.topLeft());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(available.contains(window.frameGeometry()));

    // Too large for the screen: it is made to fit.
    QWidget large;
    large.resize(available.width() + 400, available.height() + 300);
    placeWindowCentredOn(&large, available.center());
    QVERIFY(available.contains(large.frameGeometry()));
}

QTEST_MAIN(TestWindowPlacement)
#include "tst_windowplacement.moc"
