/*
 * Routes message boxes and file dialogs through one replaceable object. instance() hands out
 * whatever install() last set, and the widget version otherwise. The widget version translates the
 * program's button and icon values to Qt's and back, while the scripted one opens no window: it
 * records each message box and takes its answers from lists.
 */
#include "common/Dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

namespace vc {

namespace {
// Null means that nothing is installed and instance() falls back to the widget dialogs. The object
// is not owned, so it must stay alive until another one or nullptr is installed.
Dialogs *g_installed = nullptr;
}

Dialogs &Dialogs::instance()
{
    if (g_installed)
        return *g_installed;
    // Made on the first call that finds nothing installed, then kept for the rest of the run.
    static WidgetDialogs widgets;
    return widgets;
}

void Dialogs::install(Dialogs *dialogs)
{
    g_installed = dialogs;
}

Dialogs::Button WidgetDialogs::message(QWidget *parent, const QString &caption, const QString &text, Buttons buttons,
                                       Icon icon)
{
    QMessageBox box(parent);
    box.setWindowTitle(caption);
    box.setText(text);
    switch (icon) {
    case Icon::None: box.setIcon(QMessageBox::NoIcon); break;
    case Icon::Information: box.setIcon(QMessageBox::Information); break;
    case Icon::Warning: box.setIcon(QMessageBox::Warning); break;
    case Icon::Critical: box.setIcon(QMessageBox::Critical); break;
    case Icon::Question: box.setIcon(QMessageBox::Question); break;
    }
    QMessageBox::StandardButtons sb;
    if (buttons & Ok) sb |= QMessageBox::Ok;
    if (buttons & Yes) sb |= QMessageBox::Yes;
    if (buttons & No) sb |= QMessageBox::No;
    if (buttons & Cancel) sb |= QMessageBox::Cancel;
    // An empty button set still needs a way out of the modal box, so it gets Ok.
    box.setStandardButtons(sb ? sb : QMessageBox::Ok);
    switch (box.exec()) {
    case QMessageBox::Yes: return Yes;
    case QMessageBox::No: return No;
    case QMessageBox::Cancel: return Cancel;
    default: return Ok;
    }
}

QString WidgetDialogs::openFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString WidgetDialogs::saveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    // Callers ask their own overwrite question, in the program's words.
    return QFileDialog::getSaveFileName(parent, caption, dir, filter, nullptr, QFileDialog::DontConfirmOverwrite);
}

Dialogs::Button ScriptedDialogs::message(QWidget *, const QString &caption, const QString &text, Buttons buttons, Icon)
{
    const Shown s{caption, text, buttons};
    shown.append(s);
    if (onMessage)
        onMessage(s);
    // A scripted answer is returned as it stands, without a check that the box offered that
    // button.
    if (!answers.isEmpty())
        return answers.takeFirst();
    for (Button b : {Ok, Yes, No, Cancel})
        if (buttons & b)
            return b;
    return Ok;
}

QString ScriptedDialogs::openFileName(QWidget *, const QString &, const QString &, const QString &)
{
    return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
}

QString ScriptedDialogs::saveFileName(QWidget *, const QString &, const QString &, const QString &)
{
    return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
}

// Matches the whole text exactly; the caption and the buttons are not compared.
bool ScriptedDialogs::wasShown(const QString &text) const
{
    for (const Shown &s : shown)
        if (s.text == text)
            return true;
    return false;
}

} // namespace vc
