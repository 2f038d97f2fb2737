/*
 * Forwards to a message window and its memo through pointers that turn null once the widgets are
 * destroyed.
 */
#include "eeprom/TransferMessages.h"

#include <QPlainTextEdit>
#include <QTextCursor>

namespace vc {

MessageWindowAdapter::MessageWindowAdapter(MessageWindow &window, QWidget *widget, QPlainTextEdit *memo)
    : m_window(window), m_widget(widget), m_memo(memo)
{
}

void MessageWindowAdapter::insertLineAtTop(const QString &line)
{
    if (!m_memo)
        return;
    // An empty memo takes the line alone; inserting it with a newline would leave a blank line
    // below.
    if (m_memo->document()->isEmpty()) {
        m_memo->setPlainText(line);
        return;
    }
    QTextCursor cursor(m_memo->document());
    cursor.movePosition(QTextCursor::Start);
    cursor.insertText(line + QLatin1Char('\n'));
}

bool MessageWindowAdapter::isShown() const
{
    return m_widget && m_widget->isVisible();
}

} // namespace vc
