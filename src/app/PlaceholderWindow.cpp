/*
 * A plain form whose two labels are also its storage: the seam calls write texts into them and the
 * getters read them back. Opening it for production or for a station does the same thing.
 */
#include "app/PlaceholderWindow.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QLabel>

namespace vc {

PlaceholderWindow::PlaceholderWindow(const QString &className, const QString &caption)
    : QWidget(nullptr, Qt::Window), m_version(new QLabel(this)), m_coupled(new QLabel(this))
{
    setObjectName(className);
    setWindowTitle(caption);
    m_version->setObjectName(QStringLiteral("dspVersionInfo2"));
    m_coupled->setObjectName(QStringLiteral("devCoupled"));
    auto *layout = new QFormLayout(this);
    layout->addRow(QStringLiteral("FW V :"), m_version);
    layout->addRow(QStringLiteral("RF :"), m_coupled);
}

void PlaceholderWindow::openProduction()
{
    show();
    raise();
}

void PlaceholderWindow::showUnitVersion(const QString &text)
{
    m_version->setText(text);
}

void PlaceholderWindow::openStation()
{
    show();
    raise();
}

void PlaceholderWindow::showRfCoupled(const QString &text)
{
    m_coupled->setText(text);
}

QString PlaceholderWindow::unitVersion() const
{
    return m_version->text();
}

QString PlaceholderWindow::rfCoupled() const
{
    return m_coupled->text();
}

void PlaceholderWindow::closeEvent(QCloseEvent *event)
{
    // Accepted before the callback runs, so the close is settled even if the callback ends the
    // program. With no callback set the window just closes.
    event->accept();
    if (onUserClose)
        onUserClose();
}

} // namespace vc
