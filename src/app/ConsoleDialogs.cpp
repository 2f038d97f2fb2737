/*
 * Answers dialogs without opening a window, so a run with nobody present does not block on one.
 */
#include "app/ConsoleDialogs.h"

#include <QTextStream>

namespace vc {

bool ConsoleDialogs::requested()
{
    return qEnvironmentVariable("VELOCON_UNATTENDED") == QLatin1String("1");
}

Dialogs::Button ConsoleDialogs::message(QWidget *, const QString &caption, const QString &text, Buttons buttons, Icon)
{
    QTextStream err(stderr);
    QString oneLine = text;
    oneLine.replace(QLatin1Char('\n'), QLatin1Char(' '));
    err << caption << ": " << oneLine << Qt::endl;
    // The order decides: with Yes, No and Cancel offered the answer is No. Yes is given only when
    // none of these three is offered.
    for (Button b : {No, Cancel, Ok})
        if (buttons & b)
            return b;
    return (buttons & Yes) ? Yes : Ok;
}

QString ConsoleDialogs::openFileName(QWidget *, const QString &, const QString &, const QString &)
{
    return QString();
}

QString ConsoleDialogs::saveFileName(QWidget *, const QString &, const QString &, const QString &)
{
    return QString();
}

} // namespace vc
