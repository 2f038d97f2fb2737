/*
 * Wraps a recorder and a chart in one page: each poll tick goes to the recorder, and the chart is
 * given the address of the recorder's ring, so a tick only has to ask it to refresh. Ticks that
 * arrive while the page is hidden are recorded without drawing, and the show event catches up.
 * setMinutes keeps the recorder, the spin box and the chart's window on the same length of time.
 */
#include "monitor/TrendPage.h"

#include "charts/TrendChart.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

namespace vc {

TrendPage::TrendPage(int mode, QWidget *parent)
    : QWidget(parent), m_recorder(mode), m_now(&TrendRecorder::wallClockMs)
{
    setObjectName(QStringLiteral("TrendPage"));
    m_chart = new trend::TrendChart(this);
    m_chart->setLive(true);
    m_chart->setTitle(QStringLiteral("Trend"));
    m_chart->setMaxStepMs(30 * 1000);
    m_chart->setTimeFormat(QStringLiteral("hh:mm"));
    m_chart->setWindowMs(qint64(m_recorder.minutes()) * 60 * 1000);
    // The stamps are local time labelled as UTC, so they are formatted as UTC; formatting as local
    // time would add the zone offset twice.
    m_chart->setTimeText([](qint64 ms) {
        return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(QStringLiteral("hh:mm:ss"));
    });
    const QList<trend::Column> columns = m_recorder.columns();
    m_chart->setSamples(&m_recorder.samples(), columns, QList<bool>(columns.size(), true));

    m_minutes = new QSpinBox(this);
    m_minutes->setObjectName(QStringLiteral("TrendMinutes"));
    m_minutes->setRange(1, TrendRecorder::kMaxMinutes);
    m_minutes->setValue(m_recorder.minutes());
    m_minutes->setSuffix(QStringLiteral(" min"));
    // Connected after the range and value are set, so building the page does not call setMinutes.
    connect(m_minutes, &QSpinBox::valueChanged, this, &TrendPage::setMinutes);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Keep :"), this));
    top->addWidget(m_minutes);
    top->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_chart, 1);
}

void TrendPage::tick(const DeviceState &state, bool linkUp)
{
    // Recording comes first in the condition, so it also happens while the page is hidden.
    if (m_recorder.record(state, linkUp, m_now()) && isVisible())
        m_chart->refresh();
}

void TrendPage::setMinutes(int minutes)
{
    m_recorder.setMinutes(minutes);
    // The recorder clamps: 2000 becomes 1440. Writing that back makes the box call this method
    // once more, now with equal values, so it ends there.
    if (m_minutes->value() != m_recorder.minutes())
        m_minutes->setValue(m_recorder.minutes());
    m_chart->setWindowMs(qint64(m_recorder.minutes()) * 60 * 1000);
}

void TrendPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_chart->refresh();
}

} // namespace vc
