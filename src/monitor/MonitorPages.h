#pragma once
// The live monitor's pages: the picture page that fills the main window's live monitor page (TabSheet1)
// and the "Processor info" page. They hold the display fields under the object names the rest of the
// program knows them by, and show whatever DisplayUpdate they are given; they decide nothing themselves.

#include "monitor/DisplayUpdate.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

class QPushButton;

namespace vc {

class MonitorPage : public QWidget
{
    Q_OBJECT
public:
    // Instruction under "To enter service mode : " on the not-connected panel.
    static const QString kServiceModeInstruction;

    explicit MonitorPage(QWidget *parent = nullptr);
};

class ProcessorInfoPage : public QWidget
{
    Q_OBJECT
public:
    explicit ProcessorInfoPage(QWidget *parent = nullptr);
    // "RF" (BitBtn17): opens the UID window.
    QPushButton *rfButton() const { return m_rf; }

private:
    QPushButton *m_rf = nullptr;
};

// The display fields of some pages by object name, and the one way they change.
class DisplayFields
{
public:
    // A value field shows at most this many characters: a unit reporting a 39-digit number must not
    // stretch its row and push the page apart. A longer text is cut, ends in "…" and is shown whole as the
    // field's tool tip; the log columns and the mirror keep it whole.
    static constexpr qsizetype kMaxValueChars = 16;
    static QString shownValue(const QString &text);

    // Collects every named widget under root (later roots do not replace names found before).
    void collect(QWidget *root);
    QWidget *widget(const QString &name) const { return m_widgets.value(name); }
    bool contains(const QString &name) const { return m_widgets.contains(name); }
    // Applies the changes to the widgets that exist; names without a widget are skipped.
    void apply(const DisplayUpdate &update) const;
    void apply(const DisplayState &state, const QStringList &names) const;

    // Read back from the widgets (tests and the log writer's "what is shown").
    QString text(const QString &name) const;
    QColor color(const QString &name) const;
    // Not hidden by its own flag (a field on a hidden panel still counts as shown).
    bool isShown(const QString &name) const;

private:
    QHash<QString, QPointer<QWidget>> m_widgets;
};

} // namespace vc
