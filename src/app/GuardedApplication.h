#pragma once
// The program's application object. An exception that escapes an event handler would otherwise unwind
// through the event loop and end the program without a word, losing whatever the technician was doing;
// here it is shown in a message and the event loop runs on, as the tool always behaved.

#include <QApplication>
#include <QPointer>
#include <QString>

#include <exception>

class QMessageBox;

namespace vc {

class GuardedApplication : public QApplication
{
    Q_OBJECT
public:
    GuardedApplication(int &argc, char **argv);
    ~GuardedApplication() override;

    bool notify(QObject *receiver, QEvent *event) override;

    // The message window of the last escaped exception while it is shown, else nullptr.
    QMessageBox *errorBox() const;
    // How many exceptions escaped an event handler so far.
    int escapedCount() const { return m_escaped; }

    // The text shown for an exception: its own message, or a general one for exceptions that carry none.
    static QString describe(std::exception_ptr error);

private:
    void report(const QString &text);

    QPointer<QMessageBox> m_box;
    int m_escaped = 0;
};

} // namespace vc
