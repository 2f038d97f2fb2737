#pragma once
// A log file as a chart, opened from the "Logfiles" tab (a double click on a file, or "Chart"). The file is
// read on a worker thread while the window shows how far it got and offers "Cancel"; the window stays
// responsive however big the file is. Then every column that holds numbers is a series to switch on; the
// temperatures, the setpoint, the fan speed and the control-panel level are on at first. Skipped lines are
// counted in one line under the chart; a file that is no log file says so instead of a chart.

#include "logging/LogTable.h"

#include <QFutureWatcher>
#include <QWidget>

#include <atomic>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;

namespace vc {

namespace trend {
class TrendChart;
}

class LogChartWindow : public QWidget
{
    Q_OBJECT
public:
    explicit LogChartWindow(QWidget *parent = nullptr);
    ~LogChartWindow() override;

    // Starts reading path (a reading still running is given up).
    void open(const QString &path);
    void cancel();
    bool isReading() const { return m_watcher.isRunning(); }
    QString path() const { return m_path; }

    // The file read last (empty before, and while reading).
    const LogTable &table() const { return m_table; }
    trend::TrendChart *chart() const { return m_chart; }
    QLabel *message() const { return m_message; }
    QProgressBar *progress() const { return m_progress; }
    QPushButton *cancelButton() const { return m_cancel; }

    // The columns on at first, where the file has them.
    static const QStringList kFirstShown;

Q_SIGNALS:
    // The reading ended: ok, refused (message() says why) or cancelled.
    void loaded(bool ok);

private:
    void showTable(LogTable table);
    void stopReading();

    QString m_path;
    LogTable m_table;
    std::shared_ptr<std::atomic_bool> m_stop;
    // The table travels from the worker in a shared pointer: a file's values are too many to copy.
    QFutureWatcher<std::shared_ptr<LogTable>> m_watcher;
    trend::TrendChart *m_chart = nullptr;
    QLabel *m_message = nullptr;
    QProgressBar *m_progress = nullptr;
    QPushButton *m_cancel = nullptr;
};

} // namespace vc
