/*
 * Builds a tool window around a table of setting differences and fills it from a SettingsDiff. The
 * constructor makes the widgets once, and each render replaces the texts and the rows. The write
 * button starts disabled and follows what the caller says through render, showOutdated and
 * setWritable; pressing it only emits a signal, so no decision about writing is taken here.
 */
#include "eeprom/EepromCompareWindow.h"

#include "common/FieldColour.h"
#include "common/NumberFormat.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vc {

namespace {

// The editor's own colours: a difference is a value not yet written (salmon), an unknown one is not yet
// read (light red), a value outside its limits is what the page marks yellow.
FieldColour rowColour(const SettingsDiff::Row &row)
{
    // The order decides the colour: a row that is unknown and also outside its limits shows light
    // red, not yellow.
    if (!row.known())
        return FieldColour::LightRed;
    if (!row.withinLimits)
        return FieldColour::Yellow;
    return FieldColour::Salmon;
}

} // namespace

// Qt::Tool keeps the window above its parent. Its Close button only hides it, so the widgets and
// the last comparison are still there when it is shown again.
EepromCompareWindow::EepromCompareWindow(QWidget *parent) : QWidget(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("EepromCompareWindow"));
    setWindowTitle(QStringLiteral("Compare with unit"));
    resize(720, 420);

    auto *layout = new QVBoxLayout(this);
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("CompareCount"));
    QFont bold = m_count->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.15);
    m_count->setFont(bold);
    m_count->setWordWrap(true);
    layout->addWidget(m_count);
    m_reason = new QLabel(this);
    m_reason->setObjectName(QStringLiteral("CompareReason"));
    m_reason->setWordWrap(true);
    m_reason->hide();
    layout->addWidget(m_reason);

    // The column count comes from the Column enum, so the header labels here and the texts array
    // in render() must keep that enum's order.
    m_table = new QTableWidget(0, ColumnCount, this);
    m_table->setObjectName(QStringLiteral("CompareTable"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("Address"), QStringLiteral("Parameter"),
                                        QStringLiteral("Table"), QStringLiteral("Unit"), QStringLiteral("Measure"),
                                        QStringLiteral("Note")});
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    for (int c = 0; c < ColumnCount; ++c)
        m_table->horizontalHeader()->setSectionResizeMode(
            c, c == NoteColumn ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
    layout->addWidget(m_table, 1);

    auto *buttons = new QHBoxLayout;
    m_write = new QPushButton(QStringLiteral("Write changes only"), this);
    m_write->setObjectName(QStringLiteral("WriteChangesOnly"));
    m_write->setEnabled(false);
    connect(m_write, &QPushButton::clicked, this, &EepromCompareWindow::writeChangesRequested);
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("CompareClose"));
    connect(close, &QPushButton::clicked, this, &QWidget::hide);
    buttons->addWidget(m_write);
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);
}

// Setting the row count first drops surplus rows: after five differences, a render with three
// removes the last two. setItem() hands each new item to the table, which deletes the one it
// replaces.
void EepromCompareWindow::render(const SettingsDiff &diff, bool writable)
{
    m_count->setText(diff.summary());
    const QString reason = diff.reason();
    m_reason->setText(reason);
    m_reason->setVisible(!reason.isEmpty());

    m_table->setRowCount(int(diff.rows.size()));
    for (int r = 0; r < diff.rows.size(); ++r) {
        const SettingsDiff::Row &row = diff.rows[r];
        const QString texts[ColumnCount] = {fmt::formatFloat(QStringLiteral("000."), row.address()),
                                            row.parameter.name,
                                            row.tableText(),
                                            row.unitText(),
                                            row.parameter.measure,
                                            row.note()};
        const QColor background = QColor::fromRgb(fieldColourRgb(rowColour(row)));
        for (int c = 0; c < ColumnCount; ++c) {
            auto *item = new QTableWidgetItem(texts[c]);
            if (c == AddressColumn || c == TableColumn || c == UnitColumn)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            item->setBackground(background);
            m_table->setItem(r, c, item);
        }
    }
    // No row stands out as chosen: the rows are for reading.
    m_table->setCurrentItem(nullptr);
    m_table->clearSelection();
    setWritable(writable);
}

// The message goes into the reason label; the count and the rows keep what the last render showed.
// The next render overwrites the message with the reason of its own comparison.
void EepromCompareWindow::showOutdated()
{
    m_reason->setText(QStringLiteral("The unit may have changed since this comparison. Compare again."));
    m_reason->show();
    setWritable(false);
}

void EepromCompareWindow::setWritable(bool writable)
{
    m_write->setEnabled(writable);
}

} // namespace vc
