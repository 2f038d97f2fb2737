#include "app/GuardedApplication.h"

#include <QMessageBox>

#include <cstdio>

namespace vc {

GuardedApplication::GuardedApplication(int &argc, char **argv) : QApplication(argc, argv) {}

GuardedApplication::~GuardedApplication()
{
    delete m_box;
}

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        report(describe(std::current_exception()));
    }
    return false;
}

QMessageBox *GuardedApplication::errorBox() const
{
    return m_box && m_box->isVisible() ? m_box.data() : nullptr;
}

QString GuardedApplication::describe(std::exception_ptr error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception &e) {
        const QString what = QString::fromLocal8Bit(e.what());
        if (!what.isEmpty())
            return what;
    } catch (...) {
    }
    return QStringLiteral("An unexpected error occurred.");
}

void GuardedApplication::report(const QString &text)
{
    ++m_escaped;
    std::fprintf(stderr, "velocon: exception in an event handler: %s\n", qPrintable(text));
    // One window for a burst of them (a handler that throws on every timer tick): it shows the latest.
    // Shown, not executed: a nested event loop here could resume the very coroutine that just failed.
    if (!m_box) {
        m_box = new QMessageBox(QMessageBox::Critical, QStringLiteral("Error"), text, QMessageBox::Ok);
        m_box->setObjectName(QStringLiteral("ExceptionMessage"));
        m_box->setAttribute(Qt::WA_DeleteOnClose);
        m_box->setWindowModality(Qt::ApplicationModal);
    } else {
        m_box->setText(text);
    }
    m_box->show();
    m_box->raise();
}

} // namespace vc
