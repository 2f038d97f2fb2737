#pragma once
// Message boxes for unattended runs (no one at the screen: scripted checks, a machine without a desktop):
// each message goes to standard error as "caption: text" and is answered with the cautious choice, No or
// Cancel when offered, else OK. File dialogs are cancelled. The program uses it when the environment
// variable VELOCON_UNATTENDED is set to 1.

#include "common/Dialogs.h"

namespace vc {

class ConsoleDialogs final : public Dialogs
{
public:
    static bool requested();

    Button message(QWidget *parent, const QString &caption, const QString &text, Buttons buttons,
                   Icon icon) override;
    QString openFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter) override;
    QString saveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter) override;
};

} // namespace vc
