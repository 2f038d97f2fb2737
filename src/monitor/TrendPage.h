#pragma once
// The live monitor's "Trend" page: the chart of the unit's values over the last hour (or as many minutes
// as "Keep" says), fed by the poll tick. Drawing waits while the page is not on screen; the samples do not.

#include "monitor/TrendRecorder.h"

#include <QWidget>

#include <functional>

class QSpinBox;

namespace vc {

namespace trend {
class TrendChart;
}

class TrendPage : public QWidget
{
    Q_OBJECT
public:
    explicit TrendPage(int mode, QWidget *parent = nullptr);

    // The clock samples are stamped with (tests put their own in); the wall clock by default.
    void setClock(std::function<qint64()> nowMs) { m_now = std::move(nowMs); }
    // One poll tick.
    void tick(const DeviceState &state, bool linkUp);

    void setMinutes(int minutes);
    int minutes() const { return m_recorder.minutes(); }

    const TrendRecorder &recorder() const { return m_recorder; }
    trend::TrendChart *chart() const { return m_chart; }
    QSpinBox *minutesBox() const { return m_minutes; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    TrendRecorder m_recorder;
    std::function<qint64()> m_now;
    trend::TrendChart *m_chart = nullptr;
    QSpinBox *m_minutes = nullptr;
};

} // namespace vc
