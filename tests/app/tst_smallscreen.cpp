// The main window on a screen below 1024 x 768: the user is told once and the window can be resized. This
// test runs on its own offscreen screen of 1280 x 720.

#include "app/TForm1.h"
#include "support/AppTestEnvironment.h"

#include <QApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

class TestSmallScreen : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void warnsAndBecomesSizeable()
    {
        QCOMPARE(QGuiApplication::primaryScreen()->geometry().height(), 720);
        AppTestEnvironment env;
        QVERIFY(env.writeSettingsVersion("1"));
        TForm1 form(1);
        form.FormCreate();

        QCOMPARE(env.dialogs.shown.size(), 1);
        QCOMPARE(env.dialogs.shown[0].caption, QStringLiteral("Attention!"));
        QCOMPARE(env.dialogs.shown[0].text,
                 QStringLiteral("This program needs a minimum screen resolution of 1024 * 768 pixels!"));
        QVERIFY(form.isSizeable());
        QVERIFY(form.minimumSize() != form.maximumSize());
        form.resize(800, 500);
        QCOMPARE(form.size(), QSize(800, 500));
        // The start goes on as usual.
        QVERIFY(form.StartupTimer->isActive());
    }
};

int main(int argc, char *argv[])
{
    QTemporaryDir config;
    const QString file = config.filePath("screen.json");
    QFile json(file);
    if (!json.open(QIODevice::WriteOnly))
        return 1;
    json.write(R"({"screens":[{"name":"small","x":0,"y":0,"width":1280,"height":720,"logicalDpi":96,)"
               R"("logicalBaseDpi":96,"dpr":1}]})");
    json.close();
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + file).toLocal8Bit());

    QApplication app(argc, argv);
    TestSmallScreen test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_smallscreen.moc"
