// An exception that escapes an event handler is shown and the program runs on.
#include "app/GuardedApplication.h"

#include <QMessageBox>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <stdexcept>

using namespace vc;

namespace {

// Throws from its event handler, whatever the event.
class Thrower : public QObject
{
public:
    std::function<void()> toThrow;
    int handled = 0;

protected:
    bool event(QEvent *e) override
    {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        ++handled;
        toThrow();
        return true;
    }
};

GuardedApplication &app()
{
    return *static_cast<GuardedApplication *>(QCoreApplication::instance());
}

} // namespace

class TestGuardedApplication : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup()
    {
        if (QMessageBox *box = app().errorBox())
            box->close();
        QTRY_VERIFY(!app().errorBox());
    }

    void escapedExceptionIsShownAndTheLoopRunsOn_data()
    {
        QTest::addColumn<bool>("standard");
        QTest::addColumn<QString>("text");
        QTest::newRow("standard exception") << true << "Index out of range: 1204";
        QTest::newRow("anything else") << false << "An unexpected error occurred.";
    }
    void escapedExceptionIsShownAndTheLoopRunsOn()
    {
        QFETCH(bool, standard);
        QFETCH(QString, text);
        Thrower thrower;
        thrower.toThrow = [standard] {
            if (standard)
                throw std::runtime_error("Index out of range: 1204");
            throw 42;
        };
        const int before = app().escapedCount();

        // Twice from the event loop, as a timer tick or a click would; the loop goes on to the next event.
        bool nextEventRan = false;
        QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
        QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
        QTimer::singleShot(0, this, [&] { nextEventRan = true; });
        QTRY_VERIFY(nextEventRan);
        QCOMPARE(thrower.handled, 2);
        QCOMPARE(app().escapedCount(), before + 2);

        // One message, not one per exception; it does not hold the loop up.
        QMessageBox *box = app().errorBox();
        QVERIFY(box);
        QCOMPARE(box->windowTitle(), QString("Error"));
        QCOMPARE(box->text(), text);
        const QWidgetList windows = QApplication::topLevelWidgets();
        QCOMPARE(std::count_if(windows.cbegin(), windows.cend(),
                               [](QWidget *w) { return qobject_cast<QMessageBox *>(w) && w->isVisible(); }),
                 1);

        // Sent directly, the sender learns the event was not handled.
        QEvent direct(QEvent::User);
        QVERIFY(!QCoreApplication::sendEvent(&thrower, &direct));
        QCOMPARE(app().escapedCount(), before + 3);
    }
};

int main(int argc, char *argv[])
{
    GuardedApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    TestGuardedApplication test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_guardedapplication.moc"
