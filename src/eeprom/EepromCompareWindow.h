#pragma once
// The window "Compare with unit" opens beside the booster page: the count of differences at the top, one
// row per address that differs, is unknown or holds a table value outside its limits (address, parameter,
// the table's value, the unit's, the measure, and what the row means), and "Write changes only". It shows a
// SettingsDiff and reports the button; EepromEditor decides everything.

#include "eeprom/SettingsDiff.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QTableWidget;

namespace vc {

class EepromCompareWindow : public QWidget
{
    Q_OBJECT
public:
    explicit EepromCompareWindow(QWidget *parent = nullptr);

    // The comparison as it stands; writable: "Write changes only" may be pressed now.
    void render(const SettingsDiff &diff, bool writable);
    // The comparison no longer tells what the unit holds (the unit was written, or the link went):
    // the rows stay for reference, the button goes off and the count says to compare again.
    void showOutdated();
    void setWritable(bool writable);

    QLabel *countLabel() const { return m_count; }
    QLabel *reasonLabel() const { return m_reason; }
    QTableWidget *table() const { return m_table; }
    QPushButton *writeChangesButton() const { return m_write; }

    // Column order of the table.
    enum Column { AddressColumn, ParameterColumn, TableColumn, UnitColumn, MeasureColumn, NoteColumn, ColumnCount };

Q_SIGNALS:
    void writeChangesRequested();

private:
    QLabel *m_count = nullptr;
    QLabel *m_reason = nullptr;
    QTableWidget *m_table = nullptr;
    QPushButton *m_write = nullptr;
};

} // namespace vc
