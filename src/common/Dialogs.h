#pragma once
// Every message box and file dialog of the program goes through here, so tests can answer them without a
// display and check what the user would have been told.

#include <QFlags>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace vc {

class Dialogs
{
public:
    enum Button { Ok = 0x1, Cancel = 0x2, Yes = 0x4, No = 0x8 };
    Q_DECLARE_FLAGS(Buttons, Button)
    enum class Icon { None, Information, Warning, Critical, Question };

    virtual ~Dialogs() = default;

    static Dialogs &instance();
    // Not owned; nullptr puts the widget dialogs back.
    static void install(Dialogs *dialogs);

    // Modal message box; returns the button chosen.
    virtual Button message(QWidget *parent, const QString &caption, const QString &text, Buttons buttons = Ok,
                           Icon icon = Icon::None) = 0;
    // Empty text when cancelled.
    virtual QString openFileName(QWidget *parent, const QString &caption, const QString &dir,
                                 const QString &filter) = 0;
    virtual QString saveFileName(QWidget *parent, const QString &caption, const QString &dir,
                                 const QString &filter) = 0;
};
Q_DECLARE_OPERATORS_FOR_FLAGS(Dialogs::Buttons)

// The real thing: QMessageBox and QFileDialog.
class WidgetDialogs final : public Dialogs
{
public:
    Button message(QWidget *parent, const QString &caption, const QString &text, Buttons buttons,
                   Icon icon) override;
    QString openFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter) override;
    QString saveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter) override;
};

// For tests: records every dialog and answers from a script. With the script empty, a message box gets
// its first offered button in the order Ok, Yes, No, Cancel, and a file dialog gets an empty name.
class ScriptedDialogs final : public Dialogs
{
public:
    struct Shown
    {
        QString caption;
        QString text;
        Buttons buttons;
    };

    QList<Shown> shown;
    QList<Button> answers;       // taken from the front, one per message box
    QStringList fileAnswers;     // taken from the front, one per file dialog
    std::function<void(const Shown &)> onMessage; // runs before the answer is taken

    Button message(QWidget *parent, const QString &caption, const QString &text, Buttons buttons,
                   Icon icon) override;
    QString openFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter) override;
    QString saveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter) override;

    bool wasShown(const QString &text) const;
};

} // namespace vc
